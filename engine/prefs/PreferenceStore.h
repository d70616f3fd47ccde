#pragma once
// The preference store: typed values by key that survive a restart of the app.
//
// Writes change only the in-memory state; Save hands the whole state to a
// backend, which replaces what it holds in one atomic step. Only the main
// thread uses a store (no locking inside).
//
//   /* VALUES */    PrefValue, PrefMap
//   /* BACKENDS */  PrefsBackend, MemoryPrefsBackend, SqlitePrefsBackend
//   /* STORE */     PreferenceStore

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

/* VALUES */

// A stored value keeps its type: an int read back as float is absent.
using PrefValue = std::variant<std::int32_t, float, std::string>;
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

/* BACKENDS */

// Why a preference file could not be used; the message names the file.
enum class PrefsFileProblem {
  NotOurs,     // another program's file, or a version we do not know
  Damaged,     // not readable as a database: truncated, overwritten, corrupt
  Locked,      // another program holds it
  CannotOpen,  // no access, a full disk, a folder in its place
};

class PrefsFileError : public std::runtime_error {
 public:
  PrefsFileError(PrefsFileProblem problem, const std::string& message)
      : std::runtime_error(message), _problem(problem) {}
  PrefsFileProblem problem() const { return _problem; }

 private:
  PrefsFileProblem _problem;
};

// Where saved state lives.
class PrefsBackend {
 public:
  virtual ~PrefsBackend() = default;
  virtual PrefMap Load() = 0;                 // state of the last successful save; throws std::runtime_error if unreadable
  virtual void Save(const PrefMap& all) = 0;  // replaces the whole saved state atomically; throws std::runtime_error on failure
};

// Keeps the saved state in a shared map: backends made over the same disk see
// the same saves, so a test can "restart the app" without a file.
class MemoryPrefsBackend : public PrefsBackend {
 public:
  explicit MemoryPrefsBackend(std::shared_ptr<PrefMap> disk = std::make_shared<PrefMap>());

  PrefMap Load() override;                    // copy of the disk
  void Save(const PrefMap& all) override;     // replaces the disk, or throws while failing saves

  std::shared_ptr<PrefMap> disk() const;      // the shared saved state
  void SetFailSaves(bool fail);               // while true, Save throws std::runtime_error and keeps the disk
  int SaveCount() const;                      // successful saves through this backend

 private:
  std::shared_ptr<PrefMap> _disk;
  bool _failSaves = false;
  int _saveCount = 0;
};

// A durable SQLite file. Every save is one transaction that replaces the
// whole content, with a rollback journal and full sync, so a crash or power
// loss during a save leaves the old or the new state.
class SqlitePrefsBackend : public PrefsBackend {
 public:
  // Opens the file, creating an empty preference file if it is missing or
  // empty. Throws PrefsFileError (naming the file) if it cannot be opened
  // or created, or holds anything but a preference file; such a file is left
  // untouched.
  explicit SqlitePrefsBackend(std::filesystem::path file);
  ~SqlitePrefsBackend() override;
  SqlitePrefsBackend(const SqlitePrefsBackend&) = delete;
  SqlitePrefsBackend& operator=(const SqlitePrefsBackend&) = delete;

  // Every row. Rows of a form this code does not know (a later version's)
  // are left out of the map, kept as they are through every save, and named
  // once in a warning. Throws PrefsFileError.
  PrefMap Load() override;
  void Save(const PrefMap& all) override;     // one transaction: replaces every known row; throws PrefsFileError

  const std::filesystem::path& File() const;  // the file given at construction
  bool ReadOnly() const;                      // SQLite could open it only for reading

 private:
  struct Connection;  // keeps SQLite out of this header
  std::filesystem::path _file;
  std::unique_ptr<Connection> _connection;
};

/* STORE */

class PreferenceStore {
 public:
  // Loads the saved state; throws std::invalid_argument for a null backend and
  // passes on the backend's std::runtime_error if it cannot load.
  explicit PreferenceStore(std::unique_ptr<PrefsBackend> backend = std::make_unique<MemoryPrefsBackend>());
  // Over a backend whose state the caller has just loaded.
  PreferenceStore(std::unique_ptr<PrefsBackend> backend, PrefMap loaded);

  bool HasKey(std::string_view key) const;                                              // any type
  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;       // wrong type or absent -> default
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;                // wrong type or absent -> default
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;  // wrong type or absent -> default

  void SetInt(std::string_view key, std::int32_t value);        // replaces a value of any type
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);                         // absent key: nothing happens
  void DeleteAll();

  // Writes the whole in-memory state through the backend. On failure logs an
  // error and returns false; the in-memory state is kept for the next try.
  bool Save();

  std::vector<std::string> Keys() const;                        // sorted, for debug dumps
  std::optional<PrefValue> Get(std::string_view key) const;     // typed raw value, for dumps

 private:
  template <typename T>
  T GetAs(std::string_view key, T defaultValue) const;
  void Set(std::string_view key, PrefValue value);

  std::unique_ptr<PrefsBackend> _backend;
  PrefMap _values;
};

}  // namespace engine
