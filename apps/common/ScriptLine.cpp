/*
 * Takes a script apart in stages: ReadScriptLine pulls one bounded line from the stream,
 * SplitScriptLine cuts it into words, and ScriptNumber and ScriptSeconds turn single words into
 * checked values. Nothing is kept between calls. Bad content is thrown as std::invalid_argument,
 * while an overlong line is a return value.
 */
#include "apps/common/ScriptLine.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace kelvorn::apps {

LineRead ReadScriptLine(std::istream& in, std::string& line) {
  line.clear();
  std::istream::int_type c;
  bool any = false;
  while ((c = in.get()) != std::istream::traits_type::eof()) {
    any = true;
    if (c == '\n') return LineRead::Line;
    // Tested after the newline, so a line of exactly 4096 bytes passes; one byte more is read and
    // dropped.
    if (line.size() == kMaxScriptLine) return LineRead::TooLong;
    line += static_cast<char>(c);
  }
  // A last line without a newline still counts as Line; End comes on the next call.
  return any ? LineRead::Line : LineRead::End;
}

std::vector<std::string> SplitScriptLine(const std::string& line) {
  if (line.find('\0') != std::string::npos) throw std::invalid_argument("the line holds a NUL byte");
  std::vector<std::string> words;
  std::string current;
  // any records that a quote was opened, so that "" gives an empty word and not nothing.
  bool quoted = false, any = false;
  // Quotes may open inside a word: ab"c d" is the single word abc d. Outside quotes a # ends the
  // line even in mid-word, so a#b gives a.
  for (char c : line) {
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == '#') {
      break;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      // A carriage return separates words too, so scripts with Windows line ends read the same.
      if (any || !current.empty()) words.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
    }
  }
  if (quoted) throw std::invalid_argument("unclosed quote");
  if (any || !current.empty()) words.push_back(current);
  return words;
}

namespace {

// A whole-word finite number; inf and nan parse, but no step or position can be them.
bool Finite(const std::string& word, double& v) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  return !word.empty() && ec == std::errc() && end == word.data() + word.size() && std::isfinite(v);
}

}  // namespace

double ScriptNumber(const std::string& word, const char* what) {
  double v = 0;
  // The bound also keeps the value inside the game's float coordinates.
  if (!Finite(word, v) || std::fabs(v) > kMaxScriptPixels)
    throw std::invalid_argument(std::string(what) + " must be a number from -1000000 to 1000000, not '" + word + "'");
  return v;
}

double ScriptSeconds(const std::string& word) {
  double v = 0;
  if (!Finite(word, v) || v < 0 || v > kMaxScriptSeconds)
    throw std::invalid_argument("seconds must be a number from 0 to 3600, not '" + word + "'");
  return v;
}

}  // namespace kelvorn::apps
