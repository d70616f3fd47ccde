#pragma once
// The shared store: a PostgreSQL server through libpq, one leaderboard for
// every player of a venue. Documents are JSONB rows, one table per
// collection. The connection setting is a libpq URL or key/value string; it
// is kept only to connect and never appears in a message.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clouddb/Backend.h"

struct pg_conn;

namespace platform::clouddb {

class PostgresBackend final : public Backend {
 public:
  // Does not connect yet: the first request does, on a worker. Throws DbError
  // when the setting cannot be parsed (the message does not repeat it).
  explicit PostgresBackend(std::string connection);
  ~PostgresBackend() override;

  const char* Name() const override { return "postgresql"; }
  void Migrate() override;
  void Set(const std::string& collection, const Document& document) override;
  void SetAll(const std::string& collection, const std::vector<Document>& documents) override;
  std::optional<Document> Get(const std::string& collection, const std::string& id) override;
  std::vector<Document> Run(const QueryRequest& query) override;
  bool NeedsNetwork() const override { return _remote; }

 private:
  pg_conn* Connection();  // connected, or reconnected after a lost connection; throws DbError
  void Exec(const char* sql, const char* what);
  void Upsert(const std::string& table, const Document& document);
  void MigrateLocked();
  std::string Redacted(std::string message) const;

  std::string _connection;
  std::vector<std::string> _secrets;  // values never to repeat in a message
  bool _remote = true;
  std::mutex _mutex;
  pg_conn* _conn = nullptr;
  bool _migrated = false;
};

}  // namespace platform::clouddb
