#pragma once
// UTF-8 over code points, strictly: overlong forms, surrogates, values past
// U+10FFFF and cut sequences are malformed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::utf8 {

// The code points of text, or none when it is not well-formed UTF-8.
std::optional<std::vector<char32_t>> Decode(std::string_view text);
bool IsValid(std::string_view text);
void Append(std::string& out, char32_t codePoint);  // a scalar value as UTF-8

// Byte offsets of code point boundaries, for a caret in valid text: the
// boundary before at (0 at the start) and after at (the size at the end).
std::size_t Previous(std::string_view text, std::size_t at);
std::size_t Next(std::string_view text, std::size_t at);
std::size_t Count(std::string_view text);  // code points (lead bytes) of valid text

// text with every malformed byte dropped (typed or pasted text from outside).
std::string Sanitize(std::string_view text);

}  // namespace engine::utf8
