/*
 * Turns option text into checked numbers with std::from_chars, which ignores the locale and skips
 * no leading spaces. A value passes only when parsing succeeds, stops at the very end of the text
 * and lands in the caller's inclusive range. Anything else becomes an OptionError built from the
 * option, its limits and a printable copy of the input.
 */
#include "apps/common/Options.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace kelvorn::apps {
namespace {

// Fifteen significant digits print a limit of 0.1 as 0.1, where std::to_string would give
// 0.100000.
std::string Text(double v) {
  std::ostringstream s;
  s.precision(15);
  s << v;
  return s.str();
}

// Printable whatever the user typed: control bytes would garble the message.
std::string Shown(std::string_view text) {
  std::string out;
  // At most 64 bytes are shown. Being unsigned, bytes above 0x7F are not taken for control bytes;
  // a tab comes out as \x09.
  for (unsigned char c : text.substr(0, 64)) {
    if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > 64) out += "...";
  return "'" + out + "'";
}

// from_chars accepts a minus but no plus and reports overflow in ec, so "+5" and numbers beyond 64
// bits fail.
bool WholeNumber(std::string_view text, std::int64_t& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

double ParseNumberOption(std::string_view option, std::string_view text, double lo, double hi) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // isfinite needs its own test, as nan compares false with both limits.
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value < lo || value > hi)
    throw OptionError(std::string(option) + " takes a number from " + Text(lo) + " to " + Text(hi) + ", not " +
                      Shown(text));
  return value;
}

std::int64_t ParseWholeOption(std::string_view option, std::string_view text, std::int64_t lo, std::int64_t hi) {
  std::int64_t value = 0;
  if (!WholeNumber(text, value) || value < lo || value > hi)
    throw OptionError(std::string(option) + " takes a whole number from " + std::to_string(lo) + " to " +
                      std::to_string(hi) + ", not " + Shown(text));
  return value;
}

ScreenSize ParseSizeOption(std::string_view option, std::string_view text, int lo, int hi) {
  const auto x = text.find('x');
  std::int64_t w = 0, h = 0;
  // The split is at the first x: "640x480x2" leaves "480x2" for the height, which does not parse
  // whole.
  if (x == std::string_view::npos || !WholeNumber(text.substr(0, x), w) || !WholeNumber(text.substr(x + 1), h) ||
      w < lo || w > hi || h < lo || h > hi)
    throw OptionError(std::string(option) + " takes WxH, each side a whole number of pixels from " +
                      std::to_string(lo) + " to " + std::to_string(hi) + ", not " + Shown(text));
  return {static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace kelvorn::apps
