#pragma once
// Encrypted preferences: string, integer and boolean values kept in the
// preference store as Base64 text of their AES cipher text, under the
// caller's key. The plain text of an int is its decimal text, of a bool "1"
// or "0".
//
// The game's own progress is stored in plain form and does not come here;
// SecurePrefsKey names the entries this is meant for.
//
// Works on the live runtime's store, on the main thread. The setters do not
// save; Save does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorn {

// Keys of the entries meant to be kept encrypted.
struct SecurePrefsKey {
  SecurePrefsKey() = delete;

  static constexpr std::string_view ACCESS_TOKEN = "AccessToken";
  static constexpr std::string_view REFRESH_TOKEN = "RefreshToken";
  static constexpr std::string_view USER_ID = "UserId";
};

class SecurePrefs {
 public:
  SecurePrefs() = delete;

  static bool HasKey(std::string_view key);    // the store's key test
  static void DeleteKey(std::string_view key);  // removes the entry
  static void Save();                           // writes the store to disk

  // Setters throw std::invalid_argument with the message
  // "\"key\" parameter cannot be null or empty." (or "\"value\" ..." for an
  // empty string value) and store nothing; AES's errors (no key set up) pass
  // through, storing nothing either.
  static void SetString(const std::optional<std::string>& key, const std::optional<std::string>& value);
  static void SetInt(const std::optional<std::string>& key, std::int32_t value);
  static void SetBool(const std::optional<std::string>& key, bool value);

  // Getters read the stored text (empty when absent) and decode its Base64:
  // text that is not Base64 raises platform::crypto::FormatError. What fails
  // after that (an absent entry, another key's cipher text, a text that is
  // not a number) gives defaultValue.
  static std::optional<std::string> GetString(std::string_view key,
                                              const std::optional<std::string>& defaultValue = std::nullopt);
  static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
  static bool GetBool(std::string_view key, bool defaultValue = false);  // true exactly for "1"
};

}  // namespace kelvorn
