#include "game/progress/TimerUtils.h"

#include <limits>

#include "platform/l10n/Localization.h"

namespace kelvorn {
namespace {

std::string TwoDigits(std::int32_t value) {
  auto text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

}  // namespace

std::int32_t TimerUtils::WholeSeconds(std::int64_t timeInMs) {
  // A plain narrowing cast would wrap after about 24.8 days and turn a very
  // long game into a short or negative one.
  const std::int64_t secs = timeInMs / 1000;
  if (secs > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (secs < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(secs);
}

std::string TimerUtils::MillisecondsToString(std::int64_t timeInMs) {
  const std::int32_t secs = WholeSeconds(timeInMs);
  if (secs >= 86400)
    return platform::l10n::Localization::Current().GetText(OverTerm) + " 24h";
  const std::string ss = TwoDigits(secs % 60);
  const std::string mm = secs < 60 ? "00" : TwoDigits(secs / 60 % 60);
  const std::string hh = secs < 3600 ? "00" : TwoDigits(secs / 3600 % 24);
  return hh + ":" + mm + ":" + ss;
}

}  // namespace kelvorn
