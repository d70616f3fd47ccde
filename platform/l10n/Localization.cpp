/*
 * Keeps the term table, answers lookups in the current language and tells listeners when that
 * language changes. The language is held as an index into Languages(), which lookups, warnings and
 * the language name all share. Game code gets its instance through a process-wide pointer that
 * does not own what it points to.
 */
#include "platform/l10n/Localization.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace platform::l10n {
namespace {

// The match is exact, case included: "polish" is unknown.
std::optional<std::size_t> LanguageIndex(std::string_view name) {
  const auto& names = Localization::Languages();
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::nullopt;
  return static_cast<std::size_t>(it - names.begin());
}

Localization* g_current = nullptr;

}  // namespace

Localization::Localization(TermTable table, std::string_view language) {
  for (auto& [term, texts] : table) {
    // Checked before the moves below, so the log can still name the term.
    if (_texts.contains(term)) {
      engine::LogError("Localization: term \"" + term + "\" appears twice; the first is kept");
      continue;
    }
    _texts.emplace(std::move(term), std::move(texts));
  }
  if (auto index = LanguageIndex(language)) {
    _language = *index;
  } else {
    engine::LogError("Localization: unknown language \"" + std::string(language) +
                     "\"; using English");
    // The dereference relies on English being in Languages().
    _language = *LanguageIndex(English);
  }
}

const std::vector<std::string>& Localization::Languages() {
  static const std::vector<std::string> names = {std::string(Polish), std::string(English)};
  return names;
}

const std::string& Localization::CurrentLanguage() const { return Languages()[_language]; }

bool Localization::SetLanguage(std::string_view name) {
  auto index = LanguageIndex(name);
  if (!index) {
    engine::LogError("Localization: unknown language \"" + std::string(name) +
                     "\"; staying with " + CurrentLanguage());
    return false;
  }
  if (*index == _language) return true;
  // Changed before the event is raised, so a listener that calls GetText already reads the new
  // language.
  _language = *index;
  LanguageChanged.Invoke(CurrentLanguage());
  return true;
}

const std::string* Localization::Find(std::string_view term) const {
  auto it = _texts.find(term);
  if (it == _texts.end()) return nullptr;
  // Tied to the order in Languages(): 0 is Polish and any other index reads English. Reordering or
  // adding a language means changing this line too.
  const std::string& text = _language == 0 ? it->second.polish : it->second.english;
  return text.empty() ? nullptr : &text;
}

bool Localization::HasText(std::string_view term) const { return Find(term) != nullptr; }

std::string Localization::GetText(std::string_view term) const {
  if (const std::string* text = Find(term)) return *text;
  // The insert succeeds only the first time for a pair of language and term, which limits the log
  // to one warning for each.
  if (_warned.emplace(_language, std::string(term)).second)
    engine::LogWarning("Localization: no " + CurrentLanguage() + " text for term \"" +
                       std::string(term) + "\"");
  return std::string(term);
}

Localization& Localization::Current() {
  if (g_current) return *g_current;
  // Built on first use and then kept, so a language set on the fallback stays set for later
  // callers.
  static Localization fallback{TermTable{}};
  return fallback;
}

Localization* Localization::SetCurrent(Localization* instance) {
  return std::exchange(g_current, instance);
}

}  // namespace platform::l10n
