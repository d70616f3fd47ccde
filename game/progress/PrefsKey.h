#pragma once
// Keys of the preference-store entries the game writes, and the one fixed
// value stored under "Screen". Collected marks are keyed by the Animal
// identifier instead (GameProgress).

#include <string_view>

namespace kelvorn {

struct PrefsKey {
  PrefsKey() = delete;

  static constexpr std::string_view GAME_START_TIMESTAMP = "GameStartTimestamp";    // ms since the epoch, decimal text
  static constexpr std::string_view GAME_FINISH_TIMESTAMP = "GameFinishTimestamp";  // same form
  static constexpr std::string_view SCREEN = "Screen";                              // Appstrings::SCORE
  static constexpr std::string_view AUTO_PLAY = "AUTO_PLAY";                        // integer 1
  static constexpr std::string_view INFO_VIEWED = "INFO_VIEWED";                    // integer 1
  static constexpr std::string_view SENT_SCORE_KEY = "SentScoreKey";                // empty; present = score sent
  static constexpr std::string_view CURRENT_QR = "CurrentQR";                       // integer 0
};

struct Appstrings {
  Appstrings() = delete;

  static constexpr std::string_view SCORE = "ScoreScreen";
};

}  // namespace kelvorn
