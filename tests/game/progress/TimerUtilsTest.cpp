/*
 * Checks how a millisecond count becomes the clock text shown to the player, in English and in
 * Polish, and how it becomes a 32-bit count of seconds. The table rows run through
 * MillisecondsToString twice, once under each language. GameTexts makes one set of texts the
 * process-wide current one for a scope, so the conversion finds its wording there and not through
 * an argument. Scopes must nest, because each restores what it replaced.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "content/l10n/Terms.h"
#include "game/progress/TimerUtils.h"
#include "platform/l10n/Localization.h"

namespace kelvorn {
namespace {

using platform::l10n::Localization;

// The game's own texts, installed for one test and then taken away again.
class GameTexts {
 public:
  // The order of the fields matters: _texts is built first, so SetCurrent receives a live object
  // and returns the one to restore.
  explicit GameTexts(std::string_view language)
      : _texts(content::MakeLocalization(language)), _previous(Localization::SetCurrent(_texts.get())) {}
  // Runs before _texts is freed, so the current pointer never refers to a dead object.
  ~GameTexts() { Localization::SetCurrent(_previous); }
  Localization& texts() { return *_texts; }

 private:
  std::unique_ptr<Localization> _texts;
  Localization* _previous;
};

struct TimeText {
  const char* what;
  std::int64_t ms;
  const char* english;
  const char* polish;
};

// Negative rows follow C++ division: -61'000 ms is -61 s, and -61 % 60 is -1, which gives
// "00:00:-1".
const TimeText kTimeTexts[] = {
    {"nothing played yet", 0, "00:00:00", "00:00:00"},
    {"a part second is cut off, not rounded", 59'999, "00:00:59", "00:00:59"},
    {"minutes appear from 60 s", 61'000, "00:01:01", "00:01:01"},
    {"hours appear from 3600 s", 3'723'000, "01:02:03", "01:02:03"},
    {"the last moment of the first day", 86'399'999, "23:59:59", "23:59:59"},
    {"a whole day is over the limit", 86'400'000, "OVER 24h", "PONAD 24h"},
    {"weeks stay over the limit", 9 * 86'400'000LL, "OVER 24h", "PONAD 24h"},
    // Past 2^31 seconds a 32-bit narrowing would wrap to a negative time.
    {"beyond the 32-bit seconds range", 3'000'000'000'000LL, "OVER 24h", "PONAD 24h"},
    {"the largest time", std::numeric_limits<std::int64_t>::max(), "OVER 24h", "PONAD 24h"},
    // Clock set back after the start: truncation toward zero, the remainder
    // keeps the sign, minutes and hours stay "00" below one minute.
    {"under a second behind", -999, "00:00:00", "00:00:00"},
    {"five seconds behind", -5'000, "00:00:-5", "00:00:-5"},
    {"over a minute behind", -61'000, "00:00:-1", "00:00:-1"},
    {"forty-five seconds behind", -45'000, "00:00:-45", "00:00:-45"},
};

TEST(TimerUtils, MillisecondsToStringInBothLanguages) {
  for (const auto& row : kTimeTexts) {
    SCOPED_TRACE(row.what);
    {
      GameTexts texts("English");
      EXPECT_EQ(TimerUtils::MillisecondsToString(row.ms), row.english);
    }
    {
      GameTexts texts("Polish");
      EXPECT_EQ(TimerUtils::MillisecondsToString(row.ms), row.polish);
    }
  }
}

// 100'000'000 ms is about 27.8 hours, so both calls take the over-limit branch and the wording is
// looked up at call time.
TEST(TimerUtils, OverTextFollowsALanguageSwitch) {
  GameTexts game("Polish");
  EXPECT_EQ(TimerUtils::MillisecondsToString(100'000'000), "PONAD 24h");
  game.texts().SetLanguage("English");
  EXPECT_EQ(TimerUtils::MillisecondsToString(100'000'000), "OVER 24h");
}

TEST(TimerUtils, WholeSecondsTruncatesAndSaturates) {
  EXPECT_EQ(TimerUtils::WholeSeconds(1'999), 1);
  EXPECT_EQ(TimerUtils::WholeSeconds(-1'999), -1);
  // 3'000'000'000 s exceeds the 32-bit maximum of 2'147'483'647, so the result stops at the limit
  // instead of wrapping.
  EXPECT_EQ(TimerUtils::WholeSeconds(3'000'000'000'000LL), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(TimerUtils::WholeSeconds(-3'000'000'000'000LL), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace kelvorn
