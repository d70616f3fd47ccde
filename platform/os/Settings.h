#pragma once
// Settings of one installation: small "name = value" files in the user's
// configuration folder, each setting overridable from the environment.
//
//   # a comment
//   prefs.key = QUJD...=
//
// One setting a line; the value is everything after the first '=', with the
// spaces around it trimmed (so Base64 padding and '#' inside a value stay).
// Blank lines and lines starting with '#' are skipped. A setting named
// "prefs.key" is overridden by the environment variable KELVORN_PREFS_KEY.
//
// Messages never quote a value: settings hold secrets.
//
//   /* FOLDERS */   ConfigFolder
//   /* READING */   Settings, SettingsError
//   /* WRITING */   WriteNewPrivateFile

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

/* FOLDERS */

// The game's configuration folder: $XDG_CONFIG_HOME/kelvorn, else
// $HOME/.config/kelvorn (a relative XDG_CONFIG_HOME is ignored, as the XDG
// rules ask); none when neither gives an absolute folder.
std::optional<std::filesystem::path> ConfigFolder();

/* READING */

// A settings file that cannot be used; the message names the file (and the
// line) and the cause, never a value.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Settings {
 public:
  static constexpr std::size_t MaxFileBytes = 64 * 1024;  // checked before reading

  // Where a value came from, for messages: "KELVORN_PREFS_KEY" or "/path/file line 3".
  struct Value {
    std::string text;
    std::string source;
  };

  Settings() = default;  // no file: only the environment

  // Reads file; a missing file gives empty settings (fileFound() false).
  // Throws SettingsError for a file that cannot be read, is larger than
  // MaxFileBytes, has a line that is not a setting, or names one twice.
  static Settings Load(const std::filesystem::path& file);
  // The same rules over text already in memory; sourceName stands for the file in messages.
  static Settings Parse(std::string_view text, std::string sourceName);

  // The environment's value when its variable is set and not empty, else the file's.
  std::optional<Value> Lookup(std::string_view name) const;
  std::optional<Value> FromFile(std::string_view name) const;  // the file's alone

  bool fileFound() const { return _fileFound; }
  const std::string& sourceName() const { return _sourceName; }  // the file, for messages
  std::vector<std::string> Names() const;                         // in file order

  // "prefs.key" -> "KELVORN_PREFS_KEY": upper case, '.' and '-' become '_'.
  static std::string EnvironmentName(std::string_view name);

 private:
  struct Entry {
    std::string name;
    std::string value;
    int line = 0;
  };
  std::vector<Entry> _entries;
  std::string _sourceName;
  bool _fileFound = false;
};

/* WRITING */

// Creates file holding text, readable and writable by its owner alone
// (0600), in a folder that is made owner-only (0700, parents too) when this
// call creates it. The file appears whole or not at all, and an existing
// file is never replaced: returns false, leaving it as it is, when file
// already exists. Throws std::runtime_error naming the file and the cause
// when it cannot be written.
bool WriteNewPrivateFile(const std::filesystem::path& file, std::string_view text);

}  // namespace platform::os
