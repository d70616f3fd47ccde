#pragma once
// Command-line values of kelvorn and kelvorn-sim. A value counts only when
// all of it parses ("60abc", "0x10" and "nan" do not) and it lies in its
// range; otherwise OptionError says which option, what it takes and what it
// got, so the program can print it and exit 2.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvorn::apps {

class OptionError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct ScreenSize {
  int width = 0, height = 0;
};

// A finite decimal number in [lo, hi].
double ParseNumberOption(std::string_view option, std::string_view text, double lo, double hi);
// A whole decimal number in [lo, hi].
std::int64_t ParseWholeOption(std::string_view option, std::string_view text, std::int64_t lo, std::int64_t hi);
// "WxH", each side a whole number in [lo, hi].
ScreenSize ParseSizeOption(std::string_view option, std::string_view text, int lo, int hi);

}  // namespace kelvorn::apps
