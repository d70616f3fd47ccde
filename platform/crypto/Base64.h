#pragma once
// Base64 with the standard alphabet and '=' padding, as RFC 4648 sets it.
// Decoding is strict: one text for each byte string, nothing else accepted
// (no line breaks, no spaces, no missing padding, no stray bits).

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

// Text that is not Base64; the message says why and where, never the text.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Base64Encode(std::span<const std::uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);

// The bytes of text; throws FormatError for anything but canonical Base64.
std::vector<std::uint8_t> Base64Decode(std::string_view text);

}  // namespace platform::crypto
