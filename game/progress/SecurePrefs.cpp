/*
 * Keeps values as encrypted text in the live preference store. Setters check their arguments, turn
 * the value into plain text and pass it to Put, which encrypts, encodes and stores it. Getters run
 * the other way: StoredCipherText fetches and decodes, Decrypted yields the text or nothing, and
 * the getter interprets it or falls back to the default.
 */
#include "game/progress/SecurePrefs.h"

#include <charconv>
#include <stdexcept>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/progress/AES.h"
#include "platform/crypto/Base64.h"

namespace kelvorn {

namespace {

using utils::crypto::AES;

// Looked up on each call rather than cached, so no reference to an earlier runtime's store is
// kept.
engine::PreferenceStore& Store() { return engine::Runtime::Current().prefs(); }

void CheckKey(const std::optional<std::string>& key) {
  if (!key || key->empty()) throw std::invalid_argument("\"key\" parameter cannot be null or empty.");
}

void Put(const std::string& key, const std::string& plainText) {
  // Encryption and encoding finish before SetString runs, so an exception from either leaves the
  // old entry in place.
  Store().SetString(key, platform::crypto::Base64Encode(AES::EncryptStringToBytes(plainText)));
}

// Decoding stays outside the fallback: a plain value stored by other code
// under this key is the caller's fault to hear about, not a default.
std::vector<std::uint8_t> StoredCipherText(std::string_view key) {
  return platform::crypto::Base64Decode(Store().GetString(key));
}

std::optional<std::string> Decrypted(const std::vector<std::uint8_t>& cipherText) {
  try {
    return AES::DecryptStringFromBytes(cipherText);
  } catch (const std::exception&) {
    return std::nullopt;  // absent, another key's, damaged, or no key set up
  }
}

}  // namespace

bool SecurePrefs::HasKey(std::string_view key) { return Store().HasKey(key); }

void SecurePrefs::DeleteKey(std::string_view key) { Store().DeleteKey(key); }

void SecurePrefs::Save() { Store().Save(); }

void SecurePrefs::SetString(const std::optional<std::string>& key, const std::optional<std::string>& value) {
  CheckKey(key);
  if (!value || value->empty()) throw std::invalid_argument("\"value\" parameter cannot be null or empty.");
  Put(*key, *value);
}

void SecurePrefs::SetInt(const std::optional<std::string>& key, std::int32_t value) {
  CheckKey(key);
  Put(*key, std::to_string(value));
}

void SecurePrefs::SetBool(const std::optional<std::string>& key, bool value) {
  CheckKey(key);
  Put(*key, value ? "1" : "0");
}

std::optional<std::string> SecurePrefs::GetString(std::string_view key, const std::optional<std::string>& defaultValue) {
  const auto cipherText = StoredCipherText(key);
  const auto text = Decrypted(cipherText);
  return text ? text : defaultValue;
}

std::int32_t SecurePrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
  const auto cipherText = StoredCipherText(key);
  const auto text = Decrypted(cipherText);
  if (!text) return defaultValue;
  std::int32_t value = 0;
  const char* end = text->data() + text->size();
  const auto [at, error] = std::from_chars(text->data(), end, value);
  // Both tests are needed: from_chars reads "12x" as 12 but stops at the x, so at differs from end
  // and the default is returned. A number outside 32 bits sets error instead.
  return error == std::errc() && at == end ? value : defaultValue;
}

bool SecurePrefs::GetBool(std::string_view key, bool defaultValue) {
  const auto cipherText = StoredCipherText(key);
  const auto text = Decrypted(cipherText);
  // Decrypted text other than "1" is false even when defaultValue is true; the default applies
  // when nothing was decrypted.
  return text ? *text == "1" : defaultValue;
}

}  // namespace kelvorn
