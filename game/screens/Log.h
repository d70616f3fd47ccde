#pragma once
// The game's log facade. All three forms write the text unchanged to the
// engine's ordinary information log; the warning and error forms do not raise
// the level.

#include <string_view>

namespace kelvorn {

class Log {
 public:
  static void log(std::string_view text);
  static void logWarning(std::string_view text);
  static void logError(std::string_view text);
};

}  // namespace kelvorn
