/*
 * Turns each database request into a job on a runtime worker that calls the Backend and puts the
 * outcome into a Task. References and queries are plain values: each carries a share of the
 * backend and the names it needs, and nothing reaches the store until an Async method hands them
 * to Start. The process-wide client sits in one slot behind gDefaultMutex and is made on first
 * use. ReadDbSettings decides which store is wanted and Open builds it.
 */
#include "platform/clouddb/CloudDb.h"

#include <cstdlib>
#include <mutex>

#include "platform/clouddb/PostgresBackend.h"
#include "platform/clouddb/SqliteBackend.h"

namespace platform::clouddb {
namespace {

std::mutex gDefaultMutex;
std::shared_ptr<CloudDb>& DefaultSlot() {
  static auto* slot = new std::shared_ptr<CloudDb>();  // never destroyed: a late job may still hold it
  return *slot;
}

// The backend call on a worker; its outcome published into the task.
template <typename T, typename Work>
Task<T> Start(std::shared_ptr<Backend> backend, Work work) {
  Task<T> task;
  // The job has its own copy of the task and a share of the backend, so the client may go away
  // while the call runs.
  engine::Runtime::Current().RunJob([task, backend = std::move(backend), work = std::move(work)] {
    // Whatever the backend throws becomes a failed task instead of leaving the job.
    try {
      task.Succeed(work(*backend));
    } catch (const std::exception& e) {
      task.Fail(e.what());
    } catch (...) {
      task.Fail("unknown failure");
    }
  });
  return task;
}


}  // namespace

const char* ToString(TaskStatus status) {
  switch (status) {
    case TaskStatus::Running: return "Running";
    case TaskStatus::Succeeded: return "Succeeded";
    case TaskStatus::Faulted: return "Faulted";
    case TaskStatus::Cancelled: return "Cancelled";
  }
  return "?";
}

Task<Unit> DocumentReference::SetAsync(Fields fields) const {
  return Start<Unit>(_backend, [collection = _collection, doc = clouddb::Document{_id, std::move(fields)}](Backend& b) {
    b.Set(collection, doc);
    return Unit{};
  });
}

Task<DocumentSnapshot> DocumentReference::GetSnapshotAsync() const {
  return Start<DocumentSnapshot>(_backend, [collection = _collection, id = _id](Backend& b) {
    auto doc = b.Get(collection, id);
    // An absent document is a success with exists false, not a failure.
    return doc ? DocumentSnapshot{id, true, std::move(doc->fields)} : DocumentSnapshot{id, false, {}};
  });
}

Query Query::WhereEqualTo(std::string field, Value value) const {
  // Works on a copy, so one base query can serve several. A request holds one equality field: a
  // second WhereEqualTo replaces the first.
  Query q = *this;
  q._request.equalField = std::move(field);
  q._request.equalValue = std::move(value);
  return q;
}

Query Query::OrderByDescending(std::string field) const {
  Query q = *this;
  q._request.orderDescendingBy = std::move(field);
  return q;
}

Query Query::Limit(std::int32_t limit) const {
  Query q = *this;
  q._request.limit = limit;
  return q;
}

Task<QuerySnapshot> Query::GetSnapshotAsync() const {
  return Start<QuerySnapshot>(_backend, [request = _request](Backend& b) {
    QuerySnapshot out;
    for (auto& d : b.Run(request)) out.documents.push_back({std::move(d.id), true, std::move(d.fields)});
    return out;
  });
}

DocumentReference CollectionReference::Document(std::string id) const {
  return DocumentReference(_backend, _request.collection, std::move(id));
}

Task<Unit> CollectionReference::SetAllAsync(std::vector<clouddb::Document> documents) const {
  return Start<Unit>(_backend, [collection = _request.collection, docs = std::move(documents)](Backend& b) {
    b.SetAll(collection, docs);
    return Unit{};
  });
}

Task<Unit> CloudDb::MigrateAsync() const {
  return Start<Unit>(_backend, [](Backend& b) {
    b.Migrate();
    return Unit{};
  });
}

std::shared_ptr<CloudDb> CloudDb::Open(const DbSettings& settings) {
  // The backends are built on the calling thread, so what their constructors throw reaches the
  // caller directly and not through a Task.
  if (settings.kind == DbSettings::Kind::Postgresql)
    return std::make_shared<CloudDb>(std::make_shared<PostgresBackend>(settings.connection));
  std::optional<std::filesystem::path> file;
  if (settings.sqliteFile) file = *settings.sqliteFile;
  return std::make_shared<CloudDb>(std::make_shared<SqliteBackend>(file));
}

std::shared_ptr<CloudDb> CloudDb::DefaultInstanceShared() {
  std::lock_guard lock(gDefaultMutex);
  auto& slot = DefaultSlot();
  // Checked under the lock, so two first callers get the same store. After
  // SetDefaultInstance(nullptr) the next call makes a new, empty one.
  if (!slot) slot = std::make_shared<CloudDb>(std::make_shared<SqliteBackend>(std::nullopt));
  return slot;
}

CloudDb& CloudDb::DefaultInstance() { return *DefaultInstanceShared(); }

void CloudDb::SetDefaultInstance(std::shared_ptr<CloudDb> db) {
  std::lock_guard lock(gDefaultMutex);
  DefaultSlot() = std::move(db);
}

ScopedCloudDb::ScopedCloudDb(std::shared_ptr<CloudDb> db) {
  std::lock_guard lock(gDefaultMutex);
  // Read and replaced under one lock, so no other change slips in between. Nested scopes must end
  // in reverse order, or an inner client is put back after its scope.
  _previous = DefaultSlot();
  DefaultSlot() = std::move(db);
}

ScopedCloudDb::~ScopedCloudDb() { CloudDb::SetDefaultInstance(std::move(_previous)); }

DbSettings ReadDbSettings(const platform::os::Settings& settings, std::optional<std::string> sqliteDefault,
                          const std::optional<std::string>& backendOverride) {
  auto text = [&](std::string_view name) -> std::optional<std::string> {
    if (auto v = settings.Lookup(name)) return v->text;
    return std::nullopt;
  };
  // With postgresql as the override and sqlite in the settings, the result is postgresql, its
  // connection still read from the settings.
  std::optional<std::string> backend = backendOverride ? backendOverride : text("db.backend");
  DbSettings s;
  s.sqliteFile = text("db.sqlite_file");
  if (!s.sqliteFile) s.sqliteFile = std::move(sqliteDefault);
  // Returns before the connection is looked up, as sqlite needs none. An empty backend name is not
  // the same as none: it throws below.
  if (!backend || *backend == "sqlite") return s;
  if (*backend != "postgresql")
    throw DbError("database backend \"" + *backend + "\" is not known (sqlite or postgresql)");
  auto connection = text("db.connection");
  if (!connection || connection->empty())
    throw DbError("the postgresql backend needs a connection setting (KELVORN_DB_CONNECTION, or db.connection in " +
                  (settings.sourceName().empty() ? std::string("the settings file") : settings.sourceName()) + ")");
  s.kind = DbSettings::Kind::Postgresql;
  s.connection = *connection;
  return s;
}

}  // namespace platform::clouddb
