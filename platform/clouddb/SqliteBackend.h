#pragma once
// The embedded store: one SQLite file (or memory), no server, no network.
// A family's or a venue kiosk's own ranking.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/clouddb/Backend.h"

struct sqlite3;

namespace platform::clouddb {

class SqliteBackend final : public Backend {
 public:
  // Opens (creating) the file; none: a private store in memory. A file that
  // is not a database, or is damaged, is renamed "<file>.unusable-N" and a
  // fresh one made beside it. Throws DbError when the file cannot be opened.
  explicit SqliteBackend(std::optional<std::filesystem::path> file);
  ~SqliteBackend() override;

  const char* Name() const override { return "sqlite"; }
  void Migrate() override;
  void Set(const std::string& collection, const Document& document) override;
  void SetAll(const std::string& collection, const std::vector<Document>& documents) override;
  std::optional<Document> Get(const std::string& collection, const std::string& id) override;
  std::vector<Document> Run(const QueryRequest& query) override;
  bool NeedsNetwork() const override { return false; }

  const std::optional<std::filesystem::path>& setAside() const { return _setAside; }

 private:
  void Open();
  void Exec(const char* sql, const char* what);
  void Upsert(const std::string& table, const Document& document);
  void MigrateLocked();

  std::optional<std::filesystem::path> _file;
  std::optional<std::filesystem::path> _setAside;
  std::mutex _mutex;  // one statement at a time on the connection
  sqlite3* _db = nullptr;
  bool _migrated = false;
};

}  // namespace platform::clouddb
