#pragma once
// The terms printed on the cards besides the animals' names.

#include <string>
#include <string_view>
#include <vector>

namespace kelvorn::codes {

struct CardTerms {
  CardTerms() = delete;

  static constexpr std::string_view BlueWhaleWithMomName = "BLUE_WHALE_WITH_MOM";  // the end card's whales
  static constexpr std::string_view Start = "CARD_START";         // the start card's heading
  static constexpr std::string_view End = "CARD_END";             // the end card's heading
  static constexpr std::string_view StartHint = "CARD_START_HINT";
  static constexpr std::string_view EndHint = "CARD_END_HINT";
  static constexpr std::string_view Maze = "CARD_MAZE";           // the set, in the footer
  static constexpr std::string_view Home = "CARD_HOME";

  static const std::vector<std::string_view>& All();  // every term above
};

struct Bilingual {
  std::string polish, english;
};

// Both texts of a term from the game's term table. Throws std::runtime_error
// naming the term when either is missing: a card must not print a key.
Bilingual TermTexts(std::string_view term);

}  // namespace kelvorn::codes
