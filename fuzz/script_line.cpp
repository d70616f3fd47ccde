// Simulator scripts: lines are bounded, words split or are refused, and
// every number that passes is finite and in its range.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "apps/common/ScriptLine.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvorn::apps;
  using kelvorn::fuzz::Require;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  for (LineRead read; (read = ReadScriptLine(in, line)) != LineRead::End;) {
    Require(line.size() <= kMaxScriptLine, "a line keeps the limit");
    if (read == LineRead::TooLong) break;
    try {
      for (const auto& word : SplitScriptLine(line)) {
        Require(word.find('\0') == std::string::npos, "no NUL reaches a command");
        try {
          const double v = ScriptNumber(word, "x");
          Require(std::isfinite(v) && std::fabs(v) <= kMaxScriptPixels, "numbers are finite and bounded");
        } catch (const std::invalid_argument&) {
        }
        try {
          const double s = ScriptSeconds(word);
          Require(s >= 0 && s <= kMaxScriptSeconds, "durations are in range");
        } catch (const std::invalid_argument&) {
        }
      }
    } catch (const std::invalid_argument&) {
      // a NUL or an unclosed quote: the runner names the line
    }
  }
  return 0;
}
