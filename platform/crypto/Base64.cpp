#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstddef>

namespace platform::crypto {

namespace {

// OpenSSL takes int lengths: work through long inputs in pieces that fit.
constexpr std::size_t EncodeChunk = 3 * 16384;  // whole groups of three bytes
constexpr std::size_t DecodeChunk = 4 * 16384;  // whole groups of four characters

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

[[noreturn]] void NotBase64(const std::string& why, std::size_t at) {
  throw FormatError("not Base64 text: " + why + " at character " + std::to_string(at + 1));
}

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::string piece(EncodeChunk / 3 * 4 + 1, '\0');
  for (std::size_t at = 0; at < bytes.size(); at += EncodeChunk) {
    const std::size_t n = std::min(EncodeChunk, bytes.size() - at);
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(piece.data()), bytes.data() + at,
                                        static_cast<int>(n));
    text.append(piece.data(), static_cast<std::size_t>(written));
  }
  return text;
}

std::string Base64Encode(std::string_view bytes) {
  return Base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> Base64Decode(std::string_view text) {
  // Checked here in full: OpenSSL's decoder would skip spaces, accept a
  // missing padding and ignore stray bits, and each of those makes two
  // texts for one value.
  if (text.size() % 4 != 0)
    NotBase64(std::to_string(text.size()) + " characters, not a multiple of 4", text.size() - 1);
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t data = text.size() - padding;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i < data && SextetOf(text[i]) < 0)
      NotBase64(text[i] == '=' ? "padding before the end" : "a character outside the Base64 alphabet", i);
  }
  if (padding) {
    // The last character before the padding may only carry bits of a byte.
    const int last = SextetOf(text[data - 1]);
    if ((padding == 2 && (last & 0x0F)) || (padding == 1 && (last & 0x03)))
      NotBase64("bits after the last byte", data - 1);
  }

  std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
  std::size_t out = 0;
  for (std::size_t at = 0; at < text.size(); at += DecodeChunk) {
    const std::size_t n = std::min(DecodeChunk, text.size() - at);
    const int written = EVP_DecodeBlock(bytes.data() + out, reinterpret_cast<const unsigned char*>(text.data() + at),
                                        static_cast<int>(n));
    if (written < 0) NotBase64("a character OpenSSL refused", at);
    out += static_cast<std::size_t>(written);
  }
  bytes.resize(out - padding);  // the decoder counts the padding as zero bytes
  return bytes;
}

}  // namespace platform::crypto
