#pragma once
// A store behind the client: synchronous calls made from worker threads, one
// at a time per backend (each backend serialises its own connection). Every
// failure throws DbError with a message fit for the log: it names the
// operation and the cause, never the connection setting.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clouddb/Value.h"

namespace platform::clouddb {

class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Equality filter on one field, descending order on one field, a limit.
struct QueryRequest {
  std::string collection;
  std::optional<std::string> equalField;
  Value equalValue;
  std::optional<std::string> orderDescendingBy;
  std::optional<std::int32_t> limit;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;  // "sqlite", "postgresql"
  // Creates or brings up to date the schema; safe to run again.
  virtual void Migrate() = 0;
  // Replaces the whole document (no merge), creating it if needed.
  virtual void Set(const std::string& collection, const Document& document) = 0;
  // Several whole-document writes in one transaction: all or none.
  virtual void SetAll(const std::string& collection, const std::vector<Document>& documents) = 0;
  virtual std::optional<Document> Get(const std::string& collection, const std::string& id) = 0;
  virtual std::vector<Document> Run(const QueryRequest& query) = 0;
  // Whether reaching the store needs the device's network (a remote server).
  virtual bool NeedsNetwork() const = 0;
};

}  // namespace platform::clouddb
