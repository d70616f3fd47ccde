// kelvorn-db: the leaderboard store's set-up, for whoever runs a venue.
//
//   kelvorn-db migrate [--db sqlite|postgresql] [--config FILE] [--data-dir DIR]
//
// Creates the tables and the ranking index, or brings them up to date; safe
// to run again. Run it once with a role that may create tables; the game's
// own role then needs only to read and upsert (see README).

#include <iostream>
#include <optional>
#include <string>

#include "apps/common/Database.h"

namespace {

int Usage() {
  std::cerr << "usage: kelvorn-db migrate [--db sqlite|postgresql] [--config FILE] [--data-dir DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) != "migrate") return Usage();
  std::optional<std::string> backend;
  std::optional<std::filesystem::path> config, dataDir;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string v = argv[++i];
    if (a == "--db" && (v == "sqlite" || v == "postgresql")) backend = v;
    else if (a == "--config") config = v;
    else if (a == "--data-dir") dataDir = v;
    else return Usage();
  }
  try {
    const auto settings = kelvorn::apps::DatabaseSettings(dataDir, backend, config);
    if (settings.kind == platform::clouddb::DbSettings::Kind::Sqlite && !settings.sqliteFile) {
      std::cerr << "kelvorn-db: the embedded store needs --data-dir (a store in memory would be gone at once)\n";
      return 2;
    }
    auto db = platform::clouddb::CloudDb::Open(settings);
    db->backend().Migrate();
    std::cout << "kelvorn-db: the " << db->Name() << " leaderboard store is up to date\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "kelvorn-db: " << e.what() << "\n";
    return 1;
  }
}
