#pragma once
// Sets up the key and vector of the encrypted preferences when a game
// starts, from the installation's settings:
//
//   prefs.key  Base64 of 32 bytes (44 characters)   env KELVORN_PREFS_KEY
//   prefs.iv   Base64 of 16 bytes (24 characters)   env KELVORN_PREFS_IV
//
// each taken from the environment when its variable is set, else from the
// key file (DefaultKeyFile: prefs-key.conf in the configuration folder).
// On a desktop's first start (no file, neither variable set) a random key
// and vector are made and stored there, owner-only; an existing file is
// never replaced.
//
// A missing or malformed setting is one error in the log, and the game
// plays on: encrypted entries then read as their defaults. No message holds
// a key or a vector.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/progress/AES.h"

namespace kelvorn::utils::crypto {

class AesKeySetup {
 public:
  static constexpr std::string_view KeySetting = "prefs.key";
  static constexpr std::string_view IvSetting = "prefs.iv";

  struct Options {
    std::optional<std::filesystem::path> file;  // the key file; none: the environment alone
    bool makeIfMissing = false;                 // a first start makes the file
  };

  // The key file of this user's installation; none without a configuration folder.
  static std::optional<std::filesystem::path> DefaultKeyFile();

  // Finds, makes (if asked) and checks the settings, writes the one error
  // (or the note of a new key) to the log, and installs them into AES for
  // the life of this object when they are good.
  explicit AesKeySetup(Options options);
  ~AesKeySetup();
  AesKeySetup(const AesKeySetup&) = delete;
  AesKeySetup& operator=(const AesKeySetup&) = delete;

  bool ready() const { return _ready; }                         // AES has a good key and vector
  bool made() const { return _made; }                           // this start made the key file
  const std::string& problem() const { return _problem; }      // the error written; empty when ready

 private:
  std::unique_ptr<AES::Settings> _installed;  // on a problem: none, so nothing stale stays set up
  bool _ready = false;
  bool _made = false;
  std::string _problem;
};

}  // namespace kelvorn::utils::crypto
