/*
 * Decides once, in the constructor, whether the cipher gets a usable key and vector. Problems
 * gather in one list through the steps of making, loading, looking up and checking; an empty list
 * installs the values, while anything else becomes a single log line and unset settings. Either
 * way the object ends up holding an AES::Settings, so its own lifetime bounds what the cipher
 * sees.
 */
#include "game/progress/AesKeySetup.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "engine/core/Log.h"
#include "platform/crypto/Aes256Cbc.h"
#include "platform/crypto/Base64.h"
#include "platform/os/Settings.h"

namespace kelvorn::utils::crypto {

namespace {

using platform::os::Settings;

// A variable that is set but blank counts as not set here, so it does not block the making of a
// key file.
bool InEnvironment(std::string_view setting) {
  const char* v = std::getenv(Settings::EnvironmentName(setting).c_str());
  return v && *v;
}

std::string NewKeyFileText() {
  const auto key = platform::crypto::RandomBytes(platform::crypto::AesKeyBytes);
  const auto iv = platform::crypto::RandomBytes(platform::crypto::AesBlockBytes);
  return "# The key of this installation's encrypted preferences, made on its first\n"
         "# start. Entries written with one key cannot be read with another: keep\n"
         "# this file, and keep it private.\n"
         "prefs.key = " + platform::crypto::Base64Encode(key) + "\n" +
         "prefs.iv = " + platform::crypto::Base64Encode(iv) + "\n";
}

// The problem with one setting's value, or empty when it is good.
std::string Check(std::string_view setting, const Settings::Value& value, std::size_t bytes) {
  const std::string where = std::string(setting) + " (" + value.source + ")";
  try {
    const std::size_t got = platform::crypto::Base64Decode(value.text).size();
    // The hint rounds up to whole Base64 groups: 32 bytes give (32 + 2) / 3 * 4 = 44 characters,
    // and 16 bytes give 24.
    if (got != bytes)
      return where + " holds " + std::to_string(got) + " bytes; it must hold " + std::to_string(bytes) + " (" +
             std::to_string((bytes + 2) / 3 * 4) + " characters of Base64)";
  } catch (const platform::crypto::FormatError& e) {
    return where + " is " + e.what();
  }
  return {};
}

void WarnIfOthersCanRead(const std::filesystem::path& file) {
  struct stat st {};
  // The mask 077 picks the permission bits of group and others, so mode 0640 brings the warning
  // and 0600 does not. A failed stat stays silent.
  if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077))
    engine::LogWarning("encrypted preferences: " + file.string() +
                       " can be read by other users; only its owner should (chmod 600 it)");
}

}  // namespace

std::optional<std::filesystem::path> AesKeySetup::DefaultKeyFile() {
  const auto folder = platform::os::ConfigFolder();
  if (!folder) return std::nullopt;
  return *folder / "prefs-key.conf";
}

AesKeySetup::AesKeySetup(Options options) {
  std::vector<std::string> problems;
  const bool keyInEnv = InEnvironment(KeySetting), ivInEnv = InEnvironment(IvSetting);
  Settings settings;
  // With both values in the environment the file is not touched, so a broken file cannot spoil a
  // start that does not need it.
  if (options.file && !(keyInEnv && ivInEnv)) {
    try {
      std::error_code ec;
      // One variable alone blocks the making; the other value must then come from an existing file
      // or be reported as missing. When WriteNewPrivateFile returns false, _made stays false and
      // the file is still loaded.
      if (options.makeIfMissing && !keyInEnv && !ivInEnv && !std::filesystem::exists(*options.file, ec) &&
          platform::os::WriteNewPrivateFile(*options.file, NewKeyFileText())) {
        _made = true;
        engine::LogInfo("encrypted preferences: made a new key for this installation in " + options.file->string());
      }
      settings = Settings::Load(*options.file);
      if (settings.fileFound()) WarnIfOthersCanRead(*options.file);
    } catch (const std::exception& e) {
      problems.push_back(e.what());  // cannot write, cannot read, not a settings file
    }
  }

  std::optional<Settings::Value> key, iv;
  // A file error ends the search here, even if one value sits in the environment, so it is not
  // joined by a misleading message about a missing key.
  if (problems.empty()) {
    key = settings.Lookup(KeySetting);
    iv = settings.Lookup(IvSetting);
    std::vector<std::string> missing;
    const auto ask = [&](std::string_view setting) {
      std::string how = Settings::EnvironmentName(setting);
      if (options.file) how = std::string(setting) + " in " + options.file->string() + " or " + how;
      missing.push_back(how);
    };
    if (!key) ask(KeySetting);
    if (!iv) ask(IvSetting);
    if (!missing.empty()) {
      std::string text = "no key set up: set " + missing[0];
      if (missing.size() > 1) text += ", and " + missing[1];
      if (!options.file) text += " (there is no configuration folder: neither XDG_CONFIG_HOME nor HOME is set)";
      problems.push_back(text);
    }
    // Both values are checked even when the first is bad, so one log line can report the two
    // together.
    if (key)
      if (auto p = Check(KeySetting, *key, platform::crypto::AesKeyBytes); !p.empty()) problems.push_back(p);
    if (iv)
      if (auto p = Check(IvSetting, *iv, platform::crypto::AesBlockBytes); !p.empty()) problems.push_back(p);
  }

  if (!problems.empty()) {
    _problem = "encrypted preferences are off, their entries read as their defaults: ";
    for (std::size_t i = 0; i < problems.size(); ++i) _problem += (i ? "; " : "") + problems[i];
    engine::LogError(_problem);
    _installed = std::make_unique<AES::Settings>(std::nullopt, std::nullopt);  // nothing stale stays set up
    return;
  }
  // An empty problem list means both optionals hold a value, since a missing one would have added
  // an entry; these dereferences rely on that.
  _installed = std::make_unique<AES::Settings>(key->text, iv->text);
  _ready = true;
}

// Destroying _installed puts back the key and vector that were set before this object.
AesKeySetup::~AesKeySetup() = default;

}  // namespace kelvorn::utils::crypto
