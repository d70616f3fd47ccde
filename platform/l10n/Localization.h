#pragma once
// The localization port: the texts of terms in Polish and English, the
// current language and its change event. It owns its own data (a term table
// handed in by whoever builds it: content/l10n for the game, tests for
// themselves), so it knows nothing of the game's terms.
//
// Localizers, the binding of a text widget to a term that refreshes on
// LanguageChanged, arrive with the UI widgets.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Event.h"

namespace platform::l10n {

inline constexpr std::string_view Polish = "Polish";
inline constexpr std::string_view English = "English";

// The texts of one term; an empty text counts as missing.
struct TermTexts {
  std::string polish;
  std::string english;
};

// Terms in the order they were authored.
using TermTable = std::vector<std::pair<std::string, TermTexts>>;

class Localization {
 public:
  // A term that appears twice keeps its first texts (and logs an error). An
  // unknown initial language logs an error and gives English.
  explicit Localization(TermTable table, std::string_view language = English);

  Localization(const Localization&) = delete;
  Localization& operator=(const Localization&) = delete;

  /* LANGUAGES */
  static const std::vector<std::string>& Languages();  // {"Polish", "English"}
  const std::string& CurrentLanguage() const;          // the name, e.g. "Polish"
  // Switches to a language by name and raises LanguageChanged after the
  // switch; the same language again raises nothing. An unknown name logs an
  // error, leaves the language as it was and returns false.
  bool SetLanguage(std::string_view name);
  engine::Event<std::string> LanguageChanged;  // the new language name

  /* TEXTS */
  // The text of a term in the current language. A term without a text there
  // gives the term itself and logs one warning per term and language, however
  // often it is asked for.
  std::string GetText(std::string_view term) const;
  bool HasText(std::string_view term) const;  // a non-empty text in the current language

  /* PROCESS-WIDE INSTANCE */
  // The instance game code reaches. The app installs the game's instance at
  // start-up; until then (or after SetCurrent(nullptr)) it is an empty
  // fallback in English whose every text is its term. Main thread only.
  static Localization& Current();
  // Installs an instance the caller keeps alive; returns the previous one
  // (nullptr for the fallback) so tests can put it back.
  static Localization* SetCurrent(Localization* instance);

 private:
  const std::string* Find(std::string_view term) const;

  std::map<std::string, TermTexts, std::less<>> _texts;
  std::size_t _language = 1;  // index into Languages()
  mutable std::set<std::pair<std::size_t, std::string>, std::less<>> _warned;
};

}  // namespace platform::l10n
