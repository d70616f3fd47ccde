#pragma once
// Where the apps keep the leaderboard: the embedded store in the data folder
// unless the configuration says otherwise. The connection setting of a
// server comes from KELVORN_DB_CONNECTION or the configuration file, never
// from the command line, where every user of the machine could read it.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/clouddb/CloudDb.h"

namespace kelvorn::apps {

// leaderboard.conf in the game's configuration folder, if there is one.
std::optional<std::filesystem::path> DefaultConfigFile();

// The settings for a run: backend is --db (sqlite or postgresql), config
// --config; the embedded store is dataDir/leaderboard.sqlite, or in memory
// without a data folder. Throws platform::clouddb::DbError.
platform::clouddb::DbSettings DatabaseSettings(const std::optional<std::filesystem::path>& dataDir,
                                               const std::optional<std::string>& backend,
                                               const std::optional<std::filesystem::path>& config);

}  // namespace kelvorn::apps
