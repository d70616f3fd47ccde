/*
 * Turns the words after a subcommand into one CardOptions, or throws on the first word that does
 * not fit. One pass over the words takes options and the single operand in either order, and
 * numbers go through one strict range check. Fields without an option keep their defaults, and a
 * repeated option overwrites the earlier value.
 */
#include "apps/codes/cards/CardOptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "apps/codes/cards/CardLayout.h"

namespace kelvorn::codes {
namespace {

std::string Tenths(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// A finite decimal number within [low, high], the whole word.
double Number(const std::string& option, const std::string& word, double low, double high, const char* unit) {
  // An empty word never reaches strtod, and the test below stops at word.empty() before it looks
  // at end. "5mm" fails because end stops at the m; "nan" and "inf" do parse, so isfinite has to
  // refuse them.
  char* end = nullptr;
  const double v = word.empty() ? NAN : std::strtod(word.c_str(), &end);
  if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(v) || v < low || v > high)
    throw std::invalid_argument(option + " takes " + unit + " from " + Tenths(low) + " to " + Tenths(high) +
                                ", not '" + word + "'");
  return v;
}

}  // namespace

CardOptions ParseCardOptions(const Args& args, bool allowSet) {
  CardOptions o;
  std::optional<std::string> operand;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is too short to be an option and counts as the output.
    const bool isOption = a.size() > 1 && a[0] == '-';
    if (!isOption) {
      if (operand) throw std::invalid_argument("one output is enough, got '" + *operand + "' and '" + a + "'");
      operand = a;
      continue;
    }
    const bool known = a == "--module" || a == "--distance" || a == "--codes" || a == "--assets" ||
                       (allowSet && a == "--set");
    if (!known) throw std::invalid_argument("unknown option '" + a + "'");
    if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
    // The next word is the value even when it starts with a dash: "--distance -1" gets the range
    // message, not "unknown option".
    const std::string& v = args[++i];
    if (a == "--set") {
      if (v == "maze") o.set = CodeSet::Maze;
      else if (v == "home") o.set = CodeSet::Home;
      else throw std::invalid_argument("--set takes maze or home, not '" + v + "'");
    } else if (a == "--module") {
      o.print.module = Number(a, v, CardGeometry::MinModule, CardGeometry::MaxModule(),
                              "millimetres (the largest fits an A4 card)");
    } else if (a == "--distance") {
      o.print.distance = Number(a, v, 0.1, 10, "metres");
    } else if (v.empty()) {
      throw std::invalid_argument(a + " needs a path");
    } else if (a == "--codes") {
      o.source.codesCsv = v;
    } else {
      // Only --assets is left here, because the known test has refused every other word.
      o.source.assets = v;
    }
  }
  if (!operand) throw std::invalid_argument("no output given");
  o.output = *operand;
  return o;
}

}  // namespace kelvorn::codes
