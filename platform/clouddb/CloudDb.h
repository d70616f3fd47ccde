#pragma once
// The document database client the game talks to: collections, documents by
// id, whole-document writes, queries with an equality filter, a descending
// order and a limit. Every request is a Task: the work runs on a worker of
// the current runtime and continues on the main thread (see Task.h).
//
//   auto& db = CloudDb::DefaultInstance();
//   db.Collection("Users").Document(id).SetAsync(fields).ContinueWithOnMainThread(...);
//   db.Collection("Users").WhereEqualTo("year", 2026).OrderByDescending("score").Limit(20).GetAsync();
//
// Call these on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clouddb/Backend.h"
#include "platform/clouddb/Task.h"
#include "platform/clouddb/Value.h"
#include "platform/os/Settings.h"

namespace platform::clouddb {

class CloudDb;

struct DocumentSnapshot {
  std::string id;
  bool exists = false;
  Fields fields;
  const Fields& ToDictionary() const { return fields; }  // the fields as a string-keyed map
};

struct QuerySnapshot {
  std::vector<DocumentSnapshot> documents;  // in the store's order
};

class DocumentReference {
 public:
  const std::string& id() const { return _id; }
  Task<Unit> SetAsync(Fields fields) const;  // the whole document, no merge
  Task<DocumentSnapshot> GetSnapshotAsync() const;

 private:
  friend class CollectionReference;
  DocumentReference(std::shared_ptr<Backend> backend, std::string collection, std::string id)
      : _backend(std::move(backend)), _collection(std::move(collection)), _id(std::move(id)) {}
  std::shared_ptr<Backend> _backend;
  std::string _collection, _id;
};

class Query {
 public:
  Query WhereEqualTo(std::string field, Value value) const;
  Query OrderByDescending(std::string field) const;
  Query Limit(std::int32_t limit) const;
  Task<QuerySnapshot> GetSnapshotAsync() const;
  const QueryRequest& request() const { return _request; }

 protected:
  Query(std::shared_ptr<Backend> backend, QueryRequest request) : _backend(std::move(backend)), _request(std::move(request)) {}
  std::shared_ptr<Backend> _backend;
  QueryRequest _request;
};

class CollectionReference : public Query {
 public:
  DocumentReference Document(std::string id) const;
  const std::string& name() const { return _request.collection; }
  Task<Unit> SetAllAsync(std::vector<clouddb::Document> documents) const;  // one transaction

 private:
  friend class CloudDb;
  CollectionReference(std::shared_ptr<Backend> backend, std::string name)
      : Query(std::move(backend), QueryRequest{.collection = std::move(name)}) {}
};

// Which store, and how to reach it.
struct DbSettings {
  enum class Kind { Sqlite, Postgresql };
  Kind kind = Kind::Sqlite;
  std::optional<std::string> sqliteFile;  // none: in memory
  std::string connection;                 // libpq setting; never logged
};

class CloudDb {
 public:
  explicit CloudDb(std::shared_ptr<Backend> backend) : _backend(std::move(backend)) {}
  // Opens the store the settings name. Throws DbError (with no secret in it).
  static std::shared_ptr<CloudDb> Open(const DbSettings& settings);

  // The process-wide client; an in-memory SQLite store until SetDefaultInstance.
  static CloudDb& DefaultInstance();
  static std::shared_ptr<CloudDb> DefaultInstanceShared();
  static void SetDefaultInstance(std::shared_ptr<CloudDb> db);  // nullptr: back to memory

  CollectionReference Collection(std::string name) const { return {_backend, std::move(name)}; }
  Task<Unit> MigrateAsync() const;  // creates or updates the schema
  bool NeedsNetwork() const { return _backend->NeedsNetwork(); }
  Backend& backend() const { return *_backend; }
  const char* Name() const { return _backend->Name(); }

 private:
  std::shared_ptr<Backend> _backend;
};

// The store a settings file names: "db.backend" (sqlite or postgresql),
// "db.connection" (the libpq setting) and "db.sqlite_file", each overridden
// by KELVORN_DB_BACKEND, KELVORN_DB_CONNECTION and KELVORN_DB_SQLITE_FILE
// from the environment, and the backend by backendOverride (--db).
// sqliteDefault is the embedded store's file when the settings name none.
// Throws DbError for a backend it does not know or a postgresql store with
// no connection setting; no message repeats a value but the backend's name.
DbSettings ReadDbSettings(const platform::os::Settings& settings, std::optional<std::string> sqliteDefault,
                          const std::optional<std::string>& backendOverride = std::nullopt);

// Installs a client for one scope, then puts the previous one back (tests).
class ScopedCloudDb {
 public:
  explicit ScopedCloudDb(std::shared_ptr<CloudDb> db);
  ~ScopedCloudDb();
  ScopedCloudDb(const ScopedCloudDb&) = delete;
  ScopedCloudDb& operator=(const ScopedCloudDb&) = delete;

 private:
  std::shared_ptr<CloudDb> _previous;
};

}  // namespace platform::clouddb
