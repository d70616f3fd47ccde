#pragma once
// The text shown on the time displays for a play time.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvorn {

struct TimerUtils {
  TimerUtils() = delete;

  // Term shown for play times of 24 hours and more.
  static constexpr std::string_view OverTerm = "OVER";

  // "HH:MM:SS" of whole seconds (truncated toward zero); from 24 h on, the
  // current language's text of OverTerm followed by " 24h". A negative time
  // shows as its negative seconds in the SS field ("00:00:-5").
  static std::string MillisecondsToString(std::int64_t timeInMs);

  // timeInMs / 1000 truncated toward zero, as a 32-bit count; values beyond
  // the 32-bit range stay at its ends rather than wrapping round.
  static std::int32_t WholeSeconds(std::int64_t timeInMs);
};

}  // namespace kelvorn
