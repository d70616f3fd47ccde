// The durable preference file.
//
//   FILE FORMAT   one table, marked by application_id and user_version
//   OPENING       refuse anything that is not ours before writing a byte
//   LOAD / SAVE   one transaction per save
//
// Why a rollback journal (journal_mode=DELETE) with synchronous=FULL rather
// than WAL: one connection writes, nobody reads concurrently, and at rest the
// state is then a single self-contained file. A save killed or cut off by a
// power loss leaves a hot journal that the next open rolls back, so readers
// see the old state or the new one, never a mix.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"

namespace engine {
namespace {

/* FILE FORMAT */

// "EPRF": tells our files apart from any other SQLite database.
constexpr std::int32_t kApplicationId = 0x45505246;
constexpr int kSchemaVersion = 1;
// Another process holding the file (a second instance, a backup tool) gets
// this long before a save gives up.
constexpr int kBusyTimeoutMs = 3000;

// Floats are stored as their bit pattern, so every value — NaN payloads and
// negative zero included — comes back exactly.
constexpr const char* kCreateSchema =
    "CREATE TABLE prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    " value NOT NULL"
    ") WITHOUT ROWID;";

constexpr const char* kSelectAll = "SELECT key, type, value FROM prefs;";
constexpr const char* kDeleteAll = "DELETE FROM prefs;";
constexpr const char* kInsert = "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3);";

std::string ColumnBytes(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const int size = sqlite3_column_bytes(statement, column);  // after the text call, per SQLite's rules
  return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

}  // namespace

struct SqlitePrefsBackend::Connection {
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* deleteAll = nullptr;
  sqlite3_stmt* insert = nullptr;
  // Rows of unknown form as loaded, written back unchanged by every save
  // unless the game itself writes their key.
  struct Kept {
    std::string key;
    std::string type;
    sqlite3_value* value;
  };
  std::vector<Kept> kept;
  // The journal mode is set at the first save, not at opening: changing it
  // rewrites the header, and a file refused while loading must stay as it was.
  bool journalSet = false;

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    ForgetKept();
    sqlite3_finalize(select);
    sqlite3_finalize(deleteAll);
    sqlite3_finalize(insert);
    sqlite3_close_v2(db);
  }
  void ForgetKept() {
    for (auto& k : kept) sqlite3_value_free(k.value);
    kept.clear();
  }
};

namespace {

// The problem SQLite's last error stands for.
PrefsFileProblem ProblemOf(sqlite3* db, PrefsFileProblem otherwise) {
  if (!db) return otherwise;
  switch (sqlite3_errcode(db) & 0xFF) {  // the primary code of an extended one
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return PrefsFileProblem::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return PrefsFileProblem::Locked;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_AUTH:
      return PrefsFileProblem::CannotOpen;
    default:
      return otherwise;
  }
}

[[noreturn]] void Fail(const std::filesystem::path& file, sqlite3* db, std::string_view what,
                       PrefsFileProblem otherwise = PrefsFileProblem::CannotOpen) {
  const PrefsFileProblem problem = ProblemOf(db, otherwise);
  std::string message = "preference file '" + file.string() + "': " + std::string(what);
  if (problem == PrefsFileProblem::Locked) {
    message += " (locked by another program)";
  } else if (db) {
    message += std::string(" (") + sqlite3_errmsg(db);
    // The system's word says more than SQLite's "unable to open" or "disk I/O error".
    if (const int error = sqlite3_system_errno(db); error != 0 && problem == PrefsFileProblem::CannotOpen)
      message += std::string(": ") + std::strerror(error);
    message += ")";
  }
  throw PrefsFileError(problem, message);
}

void Execute(const std::filesystem::path& file, sqlite3* db, const char* sql, std::string_view what) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(file, db, what);
}

// Runs a statement that yields one integer (a pragma or a count).
std::int64_t QueryInt(const std::filesystem::path& file, sqlite3* db, const char* sql, std::string_view what) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) Fail(file, db, what);
  const int rc = sqlite3_step(statement);
  const std::int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
  sqlite3_finalize(statement);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(file, db, what);
  return value;
}

/* OPENING */

enum class FileKind { Empty, Ours, Foreign };

// Only reads: a file that turns out not to be ours must stay byte for byte as
// it was. Garbage fails here with "file is not a database".
FileKind Classify(const std::filesystem::path& file, sqlite3* db) {
  constexpr std::string_view kNotOurs = "not a preference file";
  const auto applicationId = QueryInt(file, db, "PRAGMA application_id;", kNotOurs);
  const auto objects = QueryInt(file, db, "SELECT count(*) FROM sqlite_schema;", kNotOurs);
  // Reading the schema is what finds a damaged file; an unreadable one is not "not ours".
  if (applicationId == 0 && objects == 0) {
    // Only a file with no bytes yet is ours to set up. The game never leaves
    // bytes without its table, so bytes without one are somebody else's (or
    // a wreck SQLite reads as empty) and are not written over.
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return !error && size == 0 ? FileKind::Empty : FileKind::Foreign;
  }
  if (applicationId != kApplicationId) return FileKind::Foreign;
  return FileKind::Ours;
}

}  // namespace

SqlitePrefsBackend::SqlitePrefsBackend(std::filesystem::path file)
    : _file(std::move(file)), _connection(std::make_unique<Connection>()) {
  auto& c = *_connection;
  const int rc = sqlite3_open_v2(_file.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite's last errno is often that of a probe ("No such file" in a
    // folder we may not write): ask the system directly.
    int fd = ::open(_file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(_file.c_str());
    } else if (errno == EEXIST) {
      fd = ::open(_file.c_str(), O_RDWR | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
    if (fd < 0) {
      throw PrefsFileError(PrefsFileProblem::CannotOpen,
                           "preference file '" + _file.string() + "': cannot open or create (" + std::strerror(errno) + ")");
    }
    Fail(_file, c.db, "cannot open or create");
  }
  sqlite3_extended_result_codes(c.db, 1);
  sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
  sqlite3_db_config(c.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);

  FileKind kind = Classify(_file, c.db);
  if (kind != FileKind::Foreign) Execute(_file, c.db, "PRAGMA synchronous = FULL;", "cannot configure");
  if (kind == FileKind::Empty) {
    // Re-check under the write lock: another process may have created it.
    Execute(_file, c.db, "BEGIN IMMEDIATE;", "cannot create");
    try {
      kind = Classify(_file, c.db);
      if (kind == FileKind::Empty) {
        Execute(_file, c.db, kCreateSchema, "cannot create");
        Execute(_file, c.db, ("PRAGMA application_id = " + std::to_string(kApplicationId) + ";").c_str(),
                "cannot create");
        Execute(_file, c.db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";").c_str(),
                "cannot create");
        kind = FileKind::Ours;
      }
      Execute(_file, c.db, "COMMIT;", "cannot create");
    } catch (...) {
      if (!sqlite3_get_autocommit(c.db)) sqlite3_exec(c.db, "ROLLBACK;", nullptr, nullptr, nullptr);
      throw;
    }
  }
  if (kind != FileKind::Ours)
    Fail(_file, nullptr, "not a preference file (another kind of SQLite database)", PrefsFileProblem::NotOurs);
  const auto version = QueryInt(_file, c.db, "PRAGMA user_version;", "not a preference file");
  if (version != kSchemaVersion) {
    Fail(_file, nullptr, "not a preference file of a known version (version " + std::to_string(version) + ")",
         PrefsFileProblem::NotOurs);
  }

  // A file cut short or overwritten part-way still opens; its pages tell.
  {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(c.db, "PRAGMA quick_check(1);", -1, &check, nullptr) != SQLITE_OK)
      Fail(_file, c.db, "cannot check", PrefsFileProblem::Damaged);
    const int rc = sqlite3_step(check);
    const std::string verdict = rc == SQLITE_ROW ? ColumnBytes(check, 0) : std::string();
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) Fail(_file, c.db, "damaged", PrefsFileProblem::Damaged);
    if (verdict != "ok") {
      std::string said = verdict.substr(verdict.rfind('\n') + 1);  // past the "*** in database main ***" line
      Fail(_file, nullptr, "damaged (" + said + ")", PrefsFileProblem::Damaged);
    }
  }

  // SQLite quietly falls back to read-only when the file forbids writing.
  if (sqlite3_db_readonly(c.db, "main") == 1) {
    LogWarning("preference file '" + _file.string() + "': opened read-only, saves will fail");
  }

  if (sqlite3_prepare_v2(c.db, kSelectAll, -1, &c.select, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(c.db, kDeleteAll, -1, &c.deleteAll, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(c.db, kInsert, -1, &c.insert, nullptr) != SQLITE_OK) {
    Fail(_file, c.db, "not a preference file (unexpected table layout)", PrefsFileProblem::NotOurs);
  }
}

SqlitePrefsBackend::~SqlitePrefsBackend() = default;

const std::filesystem::path& SqlitePrefsBackend::File() const { return _file; }

bool SqlitePrefsBackend::ReadOnly() const { return sqlite3_db_readonly(_connection->db, "main") == 1; }

/* LOAD / SAVE */

PrefMap SqlitePrefsBackend::Load() {
  auto& c = *_connection;
  PrefMap all;
  c.ForgetKept();
  std::string keptNames;
  int rc;
  while ((rc = sqlite3_step(c.select)) == SQLITE_ROW) {
    std::string key = ColumnBytes(c.select, 0);
    const std::string type = ColumnBytes(c.select, 1);
    const int storage = sqlite3_column_type(c.select, 2);
    const std::int64_t number = sqlite3_column_int64(c.select, 2);
    if (type == "int" && storage == SQLITE_INTEGER && number >= std::numeric_limits<std::int32_t>::min() &&
        number <= std::numeric_limits<std::int32_t>::max()) {
      all.emplace(std::move(key), static_cast<std::int32_t>(number));
    } else if (type == "float" && storage == SQLITE_INTEGER && number >= 0 &&
               number <= std::numeric_limits<std::uint32_t>::max()) {
      all.emplace(std::move(key), std::bit_cast<float>(static_cast<std::uint32_t>(number)));
    } else if (type == "string" && storage == SQLITE_TEXT) {
      all.emplace(std::move(key), ColumnBytes(c.select, 2));
    } else {
      sqlite3_value* copy = sqlite3_value_dup(sqlite3_column_value(c.select, 2));
      if (!copy) {
        sqlite3_reset(c.select);
        c.ForgetKept();
        Fail(_file, nullptr, "cannot load (out of memory)");
      }
      if (c.kept.size() < 5) keptNames += (keptNames.empty() ? "'" : ", '") + key + "'";
      c.kept.push_back({std::move(key), type, copy});
    }
  }
  sqlite3_reset(c.select);
  if (rc != SQLITE_DONE) {
    c.ForgetKept();
    Fail(_file, c.db, "cannot load", PrefsFileProblem::Damaged);
  }
  if (!c.kept.empty()) {
    LogWarning("preference file '" + _file.string() + "': kept " + std::to_string(c.kept.size()) +
               " entries of unknown form as they are (" + keptNames + (c.kept.size() > 5 ? ", ..." : "") + ")");
  }
  return all;
}

void SqlitePrefsBackend::Save(const PrefMap& all) {
  auto& c = *_connection;
  if (!c.journalSet) {
    Execute(_file, c.db, "PRAGMA journal_mode = DELETE;", "cannot configure");
    c.journalSet = true;
  }
  // IMMEDIATE takes the write lock up front, so a busy file fails here, after
  // the busy timeout, rather than half-way through.
  Execute(_file, c.db, "BEGIN IMMEDIATE;", "cannot start a save");
  try {
    if (sqlite3_step(c.deleteAll) != SQLITE_DONE) Fail(_file, c.db, "cannot save");
    sqlite3_reset(c.deleteAll);
    for (const auto& k : c.kept) {
      if (all.find(k.key) != all.end()) continue;  // the game wrote that key: its value wins
      sqlite3_stmt* s = c.insert;
      const bool bound =
          sqlite3_bind_text64(s, 1, k.key.data(), k.key.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK &&
          sqlite3_bind_text64(s, 2, k.type.data(), k.type.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK &&
          sqlite3_bind_value(s, 3, k.value) == SQLITE_OK;
      if (!bound || sqlite3_step(s) != SQLITE_DONE) Fail(_file, c.db, "cannot keep entry '" + k.key + "'");
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
    for (const auto& [key, value] : all) {
      sqlite3_stmt* s = c.insert;
      bool bound = sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
      if (const auto* i = std::get_if<std::int32_t>(&value)) {
        bound = bound && sqlite3_bind_text(s, 2, "int", -1, SQLITE_STATIC) == SQLITE_OK &&
                sqlite3_bind_int64(s, 3, *i) == SQLITE_OK;
      } else if (const auto* f = std::get_if<float>(&value)) {
        bound = bound && sqlite3_bind_text(s, 2, "float", -1, SQLITE_STATIC) == SQLITE_OK &&
                sqlite3_bind_int64(s, 3, std::bit_cast<std::uint32_t>(*f)) == SQLITE_OK;
      } else {
        const auto& text = std::get<std::string>(value);
        bound = bound && sqlite3_bind_text(s, 2, "string", -1, SQLITE_STATIC) == SQLITE_OK &&
                sqlite3_bind_text64(s, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
      }
      if (!bound || sqlite3_step(s) != SQLITE_DONE) Fail(_file, c.db, "cannot save entry '" + key + "'");
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
    Execute(_file, c.db, "COMMIT;", "cannot save");
  } catch (...) {
    sqlite3_reset(c.deleteAll);
    sqlite3_reset(c.insert);
    sqlite3_clear_bindings(c.insert);
    // Some errors roll back on their own; otherwise undo what this save did.
    if (!sqlite3_get_autocommit(c.db)) sqlite3_exec(c.db, "ROLLBACK;", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace engine
