/*
 * Keeps the Base64 key and vector in two function-local statics, which encryption and decryption
 * both read and which a Settings object swaps in and later restores. Each call decodes both
 * settings anew, checks its own argument, then the key, then the vector, and only then runs the
 * cipher. Settings objects must end in the reverse order of their creation, or an older value is
 * put back over a newer one.
 */
#include "game/progress/AES.h"

#include <span>
#include <string_view>
#include <utility>

#include "platform/crypto/Aes256Cbc.h"
#include "platform/crypto/Base64.h"

namespace kelvorn::utils::crypto {

namespace {

struct KeyAndVector {
  std::vector<std::uint8_t> key, iv;
};

// An unset setting becomes an empty vector here instead of an error, so CheckSetUp can name it
// after the caller's own argument has been checked.
KeyAndVector Decode(const std::optional<std::string>& keyStr, const std::optional<std::string>& ivStr) {
  return {keyStr ? platform::crypto::Base64Decode(*keyStr) : std::vector<std::uint8_t>{},
          ivStr ? platform::crypto::Base64Decode(*ivStr) : std::vector<std::uint8_t>{}};
}

void CheckSetUp(const KeyAndVector& k) {
  if (k.key.empty()) throw ArgumentMissingError("Key");
  if (k.iv.empty()) throw ArgumentMissingError("IV");
}

}  // namespace

std::optional<std::string>& AES::KEY_STR() {
  static std::optional<std::string> value;
  return value;
}

std::optional<std::string>& AES::IV_STR() {
  static std::optional<std::string> value;
  return value;
}

std::vector<std::uint8_t> AES::EncryptStringToBytes(const std::optional<std::string>& plainText) {
  const KeyAndVector k = Decode(KEY_STR(), IV_STR());
  if (!plainText || plainText->empty()) throw ArgumentMissingError("plainText");
  CheckSetUp(k);
  // std::string holds UTF-8 as it is; no byte-order mark is added.
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(plainText->data()), plainText->size());
  return platform::crypto::Aes256CbcEncrypt(k.key, k.iv, bytes);
}

std::string AES::DecryptStringFromBytes(const std::optional<std::vector<std::uint8_t>>& cipherText) {
  const KeyAndVector k = Decode(KEY_STR(), IV_STR());
  if (!cipherText || cipherText->empty()) throw ArgumentMissingError("cipherText");
  CheckSetUp(k);
  const std::vector<std::uint8_t> plain = platform::crypto::Aes256CbcDecrypt(k.key, k.iv, *cipherText);
  std::string_view text(reinterpret_cast<const char*>(plain.data()), plain.size());
  // The view steps over the three bytes of the mark without copying, and the string is then built
  // from what is left.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return std::string(text);
}

AES::Settings::Settings(std::optional<std::string> keyStr, std::optional<std::string> ivStr)
    : _previousKey(std::exchange(KEY_STR(), std::move(keyStr))), _previousIv(std::exchange(IV_STR(), std::move(ivStr))) {}

AES::Settings::~Settings() {
  KEY_STR() = std::move(_previousKey);
  IV_STR() = std::move(_previousIv);
}

}  // namespace kelvorn::utils::crypto
