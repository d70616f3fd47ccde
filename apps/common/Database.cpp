/*
 * Gathers what decides the leaderboard's storage: settings from the given configuration file or
 * else the default one, a sqlite path when there is a data folder, and the requested backend.
 * ReadDbSettings turns the three into the result.
 */
#include "apps/common/Database.h"

namespace kelvorn::apps {

std::optional<std::filesystem::path> DefaultConfigFile() {
  auto folder = platform::os::ConfigFolder();
  if (!folder) return std::nullopt;
  return *folder / "leaderboard.conf";
}

platform::clouddb::DbSettings DatabaseSettings(const std::optional<std::filesystem::path>& dataDir,
                                               const std::optional<std::string>& backend,
                                               const std::optional<std::filesystem::path>& config) {
  std::error_code ec;
  // Only a file named by the caller must exist. With ec a failing check counts as "not a file" and
  // ends as DbError, not filesystem_error.
  if (config && !std::filesystem::is_regular_file(*config, ec))
    throw platform::clouddb::DbError("the configuration file " + config->string() + " cannot be read");
  const auto file = config ? config : DefaultConfigFile();
  platform::os::Settings settings;
  try {
    if (file) settings = platform::os::Settings::Load(*file);
  } catch (const platform::os::SettingsError& e) {
    throw platform::clouddb::DbError(e.what());
  }
  std::optional<std::string> sqlite;
  if (dataDir) sqlite = (*dataDir / "leaderboard.sqlite").string();
  return platform::clouddb::ReadDbSettings(settings, sqlite, backend);
}

}  // namespace kelvorn::apps
