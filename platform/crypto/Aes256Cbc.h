#pragma once
// AES with a 256-bit key in CBC mode with PKCS#7 padding, and random bytes
// for making keys, over OpenSSL's libcrypto.
//
// Messages never hold a key, a vector or a text, only sizes and causes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace platform::crypto {

inline constexpr std::size_t AesKeyBytes = 32;    // AES-256
inline constexpr std::size_t AesBlockBytes = 16;  // also the vector's size

// A cipher text that does not decrypt under the key, or a library failure.
class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// plain encrypted and padded to whole blocks (an empty plain gives one block).
// Throws std::invalid_argument for a key that is not AesKeyBytes long or a
// vector that is not AesBlockBytes long.
std::vector<std::uint8_t> Aes256CbcEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> plain);

// The plain text of cipher. Throws std::invalid_argument for a wrong key or
// vector size, and CryptoError for a cipher text that is empty, not whole
// blocks, or whose padding is wrong (another key's text, a damaged one).
std::vector<std::uint8_t> Aes256CbcDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> cipher);

// count bytes from the system's cryptographic generator; CryptoError if it has none to give.
std::vector<std::uint8_t> RandomBytes(std::size_t count);

}  // namespace platform::crypto
