/*
 * Looks up card wording by key: the term table is loaded once, on the first lookup, then searched
 * in order, and a lookup either returns both languages or throws.
 */
#include "apps/codes/cards/CardTerms.h"

#include <stdexcept>

#include "content/l10n/Terms.h"

namespace kelvorn::codes {

const std::vector<std::string_view>& CardTerms::All() {
  static const std::vector<std::string_view> all = {BlueWhaleWithMomName, Start, End, StartHint, EndHint, Maze, Home};
  return all;
}

Bilingual TermTexts(std::string_view term) {
  static const platform::l10n::TermTable table = content::LoadTermTable();
  for (const auto& [key, texts] : table)
    if (key == term) {
      // A key found with one text empty leaves the loop and ends in the same error as a key that
      // is not there.
      if (texts.polish.empty() || texts.english.empty()) break;
      return {texts.polish, texts.english};
    }
  throw std::runtime_error("terms.csv: the term " + std::string(term) +
                           " needs a Polish and an English text for the cards");
}

}  // namespace kelvorn::codes
