#include "apps/common/Database.h"

#include <cstdlib>

namespace kelvorn::apps {

std::filesystem::path DefaultConfigFile() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "kelvorn" / "kelvorn.conf";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".config" / "kelvorn" / "kelvorn.conf";
  return "kelvorn.conf";
}

platform::clouddb::DbSettings DatabaseSettings(const std::optional<std::filesystem::path>& dataDir,
                                               const std::optional<std::string>& backend,
                                               const std::optional<std::filesystem::path>& config) {
  const std::filesystem::path file = config ? *config : DefaultConfigFile();
  std::error_code ec;
  if (config && !std::filesystem::is_regular_file(file, ec))
    throw platform::clouddb::DbError("the configuration file " + file.string() + " cannot be read");
  std::optional<std::string> sqlite;
  if (dataDir) sqlite = (*dataDir / "leaderboard.sqlite").string();
  const bool present = std::filesystem::is_regular_file(file, ec);
  return platform::clouddb::ReadDbSettings(present ? std::optional<std::string>(file.string()) : std::nullopt, sqlite,
                                           backend);
}

}  // namespace kelvorn::apps
