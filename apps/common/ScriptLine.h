#pragma once
// Reading simulator scripts: lines, words and the numbers in them. Scripts
// are outside input, so every read is bounded and every value is checked
// before it reaches the game: a bad one is std::invalid_argument with a
// message that says what was wrong, and the runner names the line.

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace kelvorn::apps {

inline constexpr std::size_t kMaxScriptLine = 4096;  // bytes in one line
inline constexpr double kMaxScriptSeconds = 3600;    // one wait, drag or hold
inline constexpr double kMaxScriptPixels = 1e6;      // a coordinate, far off any screen

enum class LineRead { Line, End, TooLong };
// The next line without its newline; TooLong stops reading at the limit.
LineRead ReadScriptLine(std::istream& in, std::string& line);

// Splits a line into words; "double quotes" keep spaces, # starts a comment.
// A NUL byte or an unclosed quote is an error.
std::vector<std::string> SplitScriptLine(const std::string& line);

// A finite decimal number, whole word, with |value| <= kMaxScriptPixels.
double ScriptNumber(const std::string& word, const char* what);
// A duration: a finite number from 0 to kMaxScriptSeconds.
double ScriptSeconds(const std::string& word);

}  // namespace kelvorn::apps
