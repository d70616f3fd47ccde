/*
 * Keeps documents as rows of encoded text in SQLite and reads them back through the codec. The
 * constructor opens the database, moving an unusable file away if need be; the tables wait until a
 * first request or Migrate reaches MigrateLocked. Each request takes _mutex, makes sure of the
 * schema and then builds a Statement, which binds values, steps through rows and finalizes itself.
 * A failed step throws DbError, and an open transaction is rolled back before the error goes on.
 */
#include "platform/clouddb/SqliteBackend.h"

#include <sqlite3.h>

#include <system_error>

#include "platform/clouddb/Codec.h"
#include "platform/clouddb/Schema.h"

namespace platform::clouddb {
namespace {

// Owns one prepared statement for one scope; a copy would finalize the same handle twice.
// Parameters count from 1, columns from 0.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql, const char* what) : _db(db), _what(what) {
    // On failure SQLite leaves _stmt null, so nothing leaks although the destructor does not run
    // after a throwing constructor.
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &_stmt, nullptr) != SQLITE_OK)
      Fail("prepare");
  }
  ~Statement() { sqlite3_finalize(_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary such as the
  // result of Hex may be passed.
  void Text(int i, std::string_view s) { Check(sqlite3_bind_text(_stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT)); }
  void Blob(int i, std::string_view s) {
    Check(sqlite3_bind_blob(_stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT));
  }
  void Int(int i, std::int64_t v) { Check(sqlite3_bind_int64(_stmt, i, v)); }
  void Real(int i, double v) { Check(sqlite3_bind_double(_stmt, i, v)); }
  void Null(int i) { Check(sqlite3_bind_null(_stmt, i)); }
  bool Step() {  // true: a row
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail("run");
  }
  // The bytes are copied because SQLite's pointer lasts only until the next step. The explicit
  // length keeps a NUL inside an id; NULL and a zero-length blob both give a null pointer, hence
  // an empty string.
  std::string Column(int i) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(_stmt, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(_stmt, i))) : std::string();
  }
  std::int64_t ColumnInt(int i) const { return sqlite3_column_int64(_stmt, i); }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail("bind");
  }
  [[noreturn]] void Fail(const char* step) {
    throw DbError(std::string("SQLite: cannot ") + step + " the " + _what + ": " + sqlite3_errmsg(_db));
  }
  sqlite3* _db;
  const char* _what;
  sqlite3_stmt* _stmt = nullptr;
};

// The value as SQLite's json_extract gives it back, for an equality filter.
void BindFilterValue(Statement& st, int i, const Value& v) {
  // json_extract yields 1 or 0 for a JSON boolean, so a bool is bound as an integer. The empty
  // overloads only let std::visit compile: text and bytes have returned before it runs.
  struct Visit {
    Statement& st;
    int i;
    void operator()(std::monostate) const { st.Null(i); }
    void operator()(bool b) const { st.Int(i, b ? 1 : 0); }
    void operator()(std::int32_t x) const { st.Int(i, x); }
    void operator()(std::int64_t x) const { st.Int(i, x); }
    void operator()(double x) const { st.Real(i, x); }
    void operator()(const std::string&) const {}
    void operator()(const Timestamp& t) const { st.Int(i, t.unixMs); }
    void operator()(const Bytes&) const {}
  };
  if (const auto* text = std::get_if<std::string>(&v)) {
    // plain text is stored as a JSON string, the rest hex-coded
    st.Text(i, IsPlainText(*text) ? *text : Hex(*text));
    return;
  }
  if (const auto* bytes = std::get_if<Bytes>(&v)) {
    st.Text(i, Hex(std::string_view(reinterpret_cast<const char*>(bytes->data.data()), bytes->data.size())));
    return;
  }
  std::visit(Visit{st, i}, v);
}

#ifdef __EMSCRIPTEN__
// SQLite maps the WAL index a page at a time (two 32 KiB regions in a 64 KiB
// wasm page) but unmaps it one region at a time. This emscripten's munmap
// refuses a partial unmap and keeps its mapping lock held when it does, so
// once one store closed, the next mmap in the process (a store opened after
// it) waited forever. With a page the size of a region both calls agree.
int RegionSizedPage() { return 32 * 1024; }

void MapOneRegionAtATime() {
  // Runs once per process. A failure is remembered too, so later calls throw again without
  // retrying.
  static const bool done = [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    return vfs && vfs->iVersion >= 3 &&
           vfs->xSetSystemCall(vfs, "getpagesize", reinterpret_cast<sqlite3_syscall_ptr>(&RegionSizedPage)) == SQLITE_OK;
  }();
  if (!done) throw DbError("SQLite: cannot set up its shared memory for this build");
}
#endif

}  // namespace

SqliteBackend::SqliteBackend(std::optional<std::filesystem::path> file) : _file(std::move(file)) {
#ifdef __EMSCRIPTEN__
  // Has to precede Open, which switches to WAL and so may map the shared memory.
  MapOneRegionAtATime();
#endif
  Open();
}

SqliteBackend::~SqliteBackend() { sqlite3_close_v2(_db); }

void SqliteBackend::Open() {
  const std::string name = _file ? _file->string() : std::string(":memory:");
  // At most two rounds: the second runs only after the first has renamed an unusable file, and it
  // then creates a new one.
  for (int attempt = 0;; ++attempt) {
    const int rc = sqlite3_open_v2(name.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
      // A failed open can still leave a handle, which holds the message and must be closed; the
      // text is copied first.
      std::string why = _db ? sqlite3_errmsg(_db) : "out of memory";
      sqlite3_close_v2(_db);
      _db = nullptr;
      throw DbError("SQLite: cannot open " + name + ": " + why);
    }
    sqlite3_busy_timeout(_db, 5000);
    // Reading the schema is the first touch of the file: that is where a
    // file that is not a database shows.
    const int probe = sqlite3_exec(_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (probe == SQLITE_OK) break;
    const std::string why = sqlite3_errmsg(_db);
    // The low byte is the primary result code: an extended code such as 267 becomes 11,
    // SQLITE_CORRUPT. It is read before the handle closes.
    const int code = sqlite3_errcode(_db) & 0xFF;
    sqlite3_close_v2(_db);
    _db = nullptr;
    // Other errors, such as a locked file, throw here and leave the file where it is.
    if (!_file || attempt > 0 || (code != SQLITE_NOTADB && code != SQLITE_CORRUPT))
      throw DbError("SQLite: cannot read " + name + ": " + why);
    for (int n = 1;; ++n) {
      std::filesystem::path aside = *_file;
      aside += ".unusable-" + std::to_string(n);
      std::error_code ec;
      // With ".unusable-1" and ".unusable-2" already present, the file becomes ".unusable-3", so
      // earlier ones are kept.
      if (std::filesystem::exists(aside, ec)) continue;
      std::filesystem::rename(*_file, aside, ec);
      if (ec) throw DbError("SQLite: " + name + " is not usable (" + why + ") and cannot be set aside: " + ec.message());
      _setAside = aside;
      break;
    }
  }
  // A database in memory keeps its own journal mode; SQLite reports that as a result row, not an
  // error, so this call still succeeds.
  Exec("PRAGMA journal_mode=WAL", "journal mode");
}

void SqliteBackend::Exec(const char* sql, const char* what) {
  char* message = nullptr;
  if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string why = message ? message : sqlite3_errmsg(_db);
    sqlite3_free(message);
    throw DbError(std::string("SQLite: cannot set up the ") + what + ": " + why);
  }
}

void SqliteBackend::Migrate() {
  std::lock_guard lock(_mutex);
  MigrateLocked();
}

// The caller holds _mutex, which is not recursive; that is why requests call this and not Migrate.
void SqliteBackend::MigrateLocked() {
  if (_migrated) return;
  // Takes the write lock before the version is read, so two processes cannot both find version 0
  // and create the tables.
  Exec("BEGIN IMMEDIATE", "schema");
  try {
    Exec("CREATE TABLE IF NOT EXISTS kelvorn_schema(version INTEGER NOT NULL)", "schema");
    std::int64_t version = 0;
    {
      Statement st(_db, "SELECT max(version) FROM kelvorn_schema", "schema version");
      // max() over an empty table still returns one row, holding NULL, which ColumnInt reads as 0:
      // a new database.
      if (st.Step()) version = st.ColumnInt(0);
    }
    if (version > SchemaVersion)
      throw DbError("SQLite: the leaderboard file was made by a later version (schema " + std::to_string(version) + ")");
    if (version < 1) {
      // The id is kept as bytes so any text, NUL included, is its own key.
      Exec("CREATE TABLE doc_users(id BLOB PRIMARY KEY, fields TEXT NOT NULL, kinds TEXT NOT NULL)", "schema");
      // Serves the ranking: this year's documents, best score first.
      Exec("CREATE INDEX doc_users_year_score ON doc_users(json_extract(fields, '$.year'), "
           "json_extract(fields, '$.score') DESC)",
           "schema");
      Exec("INSERT INTO kelvorn_schema(version) VALUES (1)", "schema");
    }
    Exec("COMMIT", "schema");
  } catch (...) {
    // The result is ignored so that the first error is the one passed on.
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  // Set only after the commit, so a failed migration is tried again by the next request.
  _migrated = true;
}

// Expects _mutex held and the schema in place. An existing id has both columns replaced, so old
// fields are not merged with new ones.
void SqliteBackend::Upsert(const std::string& table, const Document& document) {
  const EncodedFields e = Encode(document.fields);
  Statement st(_db,
               "INSERT INTO " + table + "(id, fields, kinds) VALUES (?1, ?2, ?3) "
               "ON CONFLICT(id) DO UPDATE SET fields = excluded.fields, kinds = excluded.kinds",
               "document write");
  st.Blob(1, document.id);
  st.Text(2, e.fields);
  st.Text(3, e.kinds);
  st.Step();
}

void SqliteBackend::Set(const std::string& collection, const Document& document) {
  const std::string table = TableOf(collection);
  std::lock_guard lock(_mutex);
  MigrateLocked();
  Upsert(table, document);
}

void SqliteBackend::SetAll(const std::string& collection, const std::vector<Document>& documents) {
  const std::string table = TableOf(collection);
  std::lock_guard lock(_mutex);
  // Must come before BEGIN: a migration opens its own transaction, and SQLite does not nest them.
  MigrateLocked();
  Exec("BEGIN IMMEDIATE", "batch write");
  try {
    // If one document fails, none of the batch is kept. For a repeated id the last document wins.
    for (const Document& d : documents) Upsert(table, d);
    Exec("COMMIT", "batch write");
  } catch (...) {
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::optional<Document> SqliteBackend::Get(const std::string& collection, const std::string& id) {
  const std::string table = TableOf(collection);
  std::lock_guard lock(_mutex);
  MigrateLocked();
  // Declared after the lock, so it is finalized before the mutex is released.
  Statement st(_db, "SELECT fields, kinds FROM " + table + " WHERE id = ?1", "document read");
  st.Blob(1, id);
  if (!st.Step()) return std::nullopt;
  return Document{id, Decode(st.Column(0), st.Column(1))};
}

std::vector<Document> SqliteBackend::Run(const QueryRequest& q) {
  const std::string table = TableOf(q.collection);
  std::string sql = "SELECT id, fields, kinds FROM " + table;
  // Written exactly as the index is, so the planner can use it.
  auto path = [](const std::string& field) { return "json_extract(fields, '$." + CheckedField(field) + "')"; };
  if (q.equalField) sql += " WHERE " + path(*q.equalField) + " = ?1";
  // SQLite sorts NULL lowest, so with DESC documents lacking the field come last.
  if (q.orderDescendingBy) sql += " ORDER BY " + path(*q.orderDescendingBy) + " DESC";
  // The number is explicit, so the limit stays parameter 2 even when there is no filter and ?1 is
  // absent.
  if (q.limit) sql += " LIMIT ?2";
  std::lock_guard lock(_mutex);
  MigrateLocked();
  Statement st(_db, sql, "query");
  if (q.equalField) BindFilterValue(st, 1, q.equalValue);
  // SQLite reads a negative LIMIT as no limit; -1 is bound as 0 and returns no rows.
  if (q.limit) st.Int(2, *q.limit < 0 ? 0 : *q.limit);
  std::vector<Document> out;
  while (st.Step()) out.push_back({st.Column(0), Decode(st.Column(1), st.Column(2))});
  return out;
}

}  // namespace platform::clouddb
