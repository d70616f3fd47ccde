#pragma once
// The cipher of the encrypted preferences: AES-256 in CBC mode with PKCS#7
// padding, under one key and one vector fixed for the installation, so equal
// texts give equal cipher texts.
//
// The key (KEY_STR, 32 bytes) and the vector (IV_STR, 16 bytes) are Base64
// settings of the installation, installed at start-up through AES::Settings
// (see AesKeySetup); they are decoded on every call and never leave this
// class: nothing reads them back, and no message quotes them.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvorn::utils::crypto {

// An argument (or setting) that is absent or empty; ParamName says which.
class ArgumentMissingError : public std::invalid_argument {
 public:
  explicit ArgumentMissingError(const std::string& paramName)
      : std::invalid_argument("\"" + paramName + "\" cannot be null or empty."), _paramName(paramName) {}
  const std::string& ParamName() const { return _paramName; }

 private:
  std::string _paramName;
};

class AES {
 public:
  AES() = delete;

  // The cipher text of plainText's UTF-8 bytes. Throws ArgumentMissingError
  // naming "plainText" (absent or empty), then "Key" or "IV" (not set up);
  // std::invalid_argument for a key or vector of the wrong size.
  static std::vector<std::uint8_t> EncryptStringToBytes(const std::optional<std::string>& plainText);

  // The text of cipherText, a leading UTF-8 byte-order mark dropped. Throws
  // ArgumentMissingError naming "cipherText" (absent or no bytes), "Key" or
  // "IV"; platform::crypto::CryptoError for a text that is not a cipher text
  // of this key (whole blocks, right padding).
  static std::string DecryptStringFromBytes(const std::optional<std::vector<std::uint8_t>>& cipherText);

  // Installs the key and vector (Base64 text; none: not set up) while it
  // lives, and puts the previous ones back after. Main thread only.
  class Settings {
   public:
    Settings(std::optional<std::string> keyStr, std::optional<std::string> ivStr);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

   private:
    std::optional<std::string> _previousKey, _previousIv;
  };

 private:
  static std::optional<std::string>& KEY_STR();
  static std::optional<std::string>& IV_STR();
};

}  // namespace kelvorn::utils::crypto
