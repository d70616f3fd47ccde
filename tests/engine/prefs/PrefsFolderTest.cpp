// A data folder that cannot be used as it is never stops the game and never
// loses a player's file: damaged and foreign files are kept under a new name,
// unusable folders leave the game playing from memory, and one process owns
// a folder at a time.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PrefsFolder.h"
#include "support/BrowserBuild.h"
#include "tests/engine/prefs/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using engine::testing::TempFolder;
using Outcome = PrefsFolder::Outcome;

// A file that cannot be opened gives an empty string, the same as an empty file, so callers check
// that the file exists where the difference matters.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the caller opens it.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Opening creates a missing file, so this both builds foreign databases and edits existing ones. A
// failed ASSERT leaves only this helper; the calling test runs on.
void RunSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A preference file with a game in it.
void WriteOurFile(const fs::path& file) {
  // The store owns the backend and both end with this function, so callers may cut, lock or
  // re-mode the file afterwards.
  PreferenceStore store(std::make_unique<SqlitePrefsBackend>(file));
  store.SetString("Dolphin", "Labyrinth");
  store.SetString("GameStartTimestamp", "1700000000000");
  for (int i = 0; i < 200; ++i) store.SetInt("filler" + std::to_string(i), i);  // a few pages
  ASSERT_TRUE(store.Save());
}

// Root passes every permission check, so permission cases are checked as an
// ordinary user: the file-system identity of this thread only.
class AsOrdinaryUser {
 public:
#ifdef __EMSCRIPTEN__  // no users there; the rows that need one are skipped
  AsOrdinaryUser() : _root(false) {}
#else
  // Only root needs the switch. Moving the file-system user away from 0 also drops the kernel's
  // override of file modes, which is what makes modes such as 0555 count.
  AsOrdinaryUser() : _root(::geteuid() == 0) {
    if (!_root) return;
    ::setfsgid(65534);
    ::setfsuid(65534);
  }
  ~AsOrdinaryUser() {
    if (!_root) return;
    ::setfsuid(0);
    ::setfsgid(0);
  }
#endif

 private:
  // Tells the destructor whether there is an identity to restore; a run that began as an ordinary
  // user is left alone.
  bool _root;
};

// A disk that takes no more bytes: writes past the limit fail as on a full disk.
class FullDisk {
 public:
  FullDisk() {
    ::getrlimit(RLIMIT_FSIZE, &_before);
    // SIGXFSZ would end the process by default. Ignored, it lets the write fail with an error the
    // code under test can handle, so it must be set before the limit is lowered.
    _handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit full = _before;
    // Only the soft limit drops to 1024 bytes. The hard limit stays, so the destructor may raise
    // the soft one again without privileges. Reading a larger file still works.
    full.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &full);
  }
  // The limit goes back first; with the old handler restored first, a late write could still kill
  // the process.
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &_before);
    ::signal(SIGXFSZ, _handler);
  }

 private:
  rlimit _before{};
  sighandler_t _handler;
};

struct Row {
  const char* what;
  // Runs before any switch of user or file limit, so a case can write its files freely and then
  // close them off.
  std::function<fs::path(const fs::path& scratch)> make;  // makes the case, returns the data folder
  Outcome outcome;
  // Searched for as a part of the problem text. The value "Permission denied" also makes the loop
  // open the folder as an ordinary user.
  const char* cause;              // in the error
  bool setAside;                  // the bad file was kept under a new name
  bool keepsTheGame = false;      // the loaded store shows the game in the file
  std::function<void()> during;   // held while opening, e.g. a lock of another program
};

TEST(PrefsFolder, DamagedFilesAndUnusableFoldersStartTheGameAndKeepTheFile) {
  std::mt19937 random(4242);  // fixed: the noise is the same every run
  std::string noise(8192, '\0');
  for (auto& byte : noise) byte = static_cast<char>(random());
  // The connection that holds the lock in the locked-file row. It is null in the other rows, and
  // the loop uses that to decide whether there is a lock to release.
  sqlite3* holder = nullptr;

  const std::vector<Row> rows = {
      {"a truncated preference file",
       [](const fs::path& s) {
         WriteOurFile(s / "prefs.sqlite");
         auto bytes = ReadBytes(s / "prefs.sqlite");
         // Keeps the first three quarters, so 16384 bytes become 12288. The SQLite header
         // survives, which is why this counts as damaged and not as something other than a
         // database.
         WriteBytes(s / "prefs.sqlite", bytes.substr(0, bytes.size() * 3 / 4));
         return s;
       },
       Outcome::Saved, "damaged", true},
      {"random bytes",
       [&](const fs::path& s) {
         WriteBytes(s / "prefs.sqlite", noise);
         return s;
       },
       Outcome::Saved, "not a database", true},
      {"another program's SQLite file",
       [](const fs::path& s) {
         RunSql(s / "prefs.sqlite", "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);");
         return s;
       },
       Outcome::Saved, "another kind of SQLite database", true},
      {"another program's SQLite file with no tables yet",
       [](const fs::path& s) {
         RunSql(s / "prefs.sqlite", "PRAGMA user_version = 7;");  // a header page, nothing else
         return s;
       },
       Outcome::Saved, "another kind of SQLite database", true},
      {"our schema without our application id",
       [](const fs::path& s) {
         // The table alone must not be enough to claim the file: its 'Home' must not show up in
         // the store, which the empty "Dolphin" check in the loop proves.
         RunSql(s / "prefs.sqlite",
                "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL) WITHOUT ROWID;"
                "INSERT INTO prefs VALUES ('Dolphin', 'string', 'Home'); PRAGMA user_version = 1;");
         return s;
       },
       Outcome::Saved, "another kind of SQLite database", true},
      {"a file locked by another program",
       [&](const fs::path& s) {
         WriteOurFile(s / "prefs.sqlite");
         return s;
       },
       Outcome::InMemory, "locked by another program", false, false},
      {"a read-only empty folder",
       [](const fs::path& s) {
         fs::create_directory(s / "ro");
         fs::permissions(s / "ro", fs::perms(0555));
         return s / "ro";
       },
       Outcome::InMemory, "Permission denied", false},
      {"a read-only folder holding a game",
       [](const fs::path& s) {
         fs::create_directory(s / "ro");
         WriteOurFile(s / "ro" / "prefs.sqlite");
         // Modes are closed from the inside out, after the game is written. The file stays
         // readable, so its game is expected in memory.
         fs::permissions(s / "ro" / "prefs.sqlite", fs::perms(0444));
         fs::permissions(s / "ro", fs::perms(0555));
         return s / "ro";
       },
       Outcome::InMemory, "can only be read", false, true},
      {"a folder under an unwritable parent",
       [](const fs::path& s) {
         fs::create_directory(s / "locked");
         fs::permissions(s / "locked", fs::perms(0555));
         // This folder does not exist yet. The error must name the refused permission, not the
         // missing folder.
         return s / "locked" / "kelvorn";
       },
       Outcome::InMemory, "Permission denied", false},
      {"a full disk under a game",
       [](const fs::path& s) {
         WriteOurFile(s / "prefs.sqlite");
         return s;
       },
       Outcome::InMemory, "prefs.sqlite", false, true},
      {"a data folder that is a file",
       [](const fs::path& s) {
         WriteBytes(s / "notes.txt", "not a folder");
         return s / "notes.txt";
       },
       Outcome::InMemory, "is not a folder", false},
      {"/dev/null", [](const fs::path&) { return fs::path("/dev/null"); }, Outcome::InMemory, "is not a folder", false},
      {"an empty name", [](const fs::path&) { return fs::path(); }, Outcome::InMemory, "no data folder given", false},
  };

  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The read-only folder holding a game reports a different cause, so it is found by its name
    // instead.
    const bool asOrdinaryUser =
        std::string(row.cause) == "Permission denied" || std::string(row.what).find("read-only") != std::string::npos;
    const bool onAFullDisk = std::string(row.what) == "a full disk under a game";
#ifdef __EMSCRIPTEN__
    if (asOrdinaryUser || onAFullDisk) {
      std::cout << "not in the browser build (its files have no owners and no size limit): " << row.what << "\n";
      continue;
    }
#endif
    TempFolder scratch;
    const fs::path folder = row.make(scratch.Path());
    const fs::path file = folder / "prefs.sqlite";
    // An empty folder would make the file path relative to the working directory, and a stray file
    // there could be taken for the case's own.
    const bool regular = !folder.empty() && fs::is_regular_file(file);
    const std::string before = regular ? ReadBytes(file) : std::string();
    const std::string folderBytes = fs::is_regular_file(folder) ? ReadBytes(folder) : std::string();

    LogCapture log;
    std::unique_ptr<PrefsFolder> opened;
    {
      // Both guards end with this block, so only the opening runs under the restriction; the
      // checks below read files with the original rights.
      std::unique_ptr<AsOrdinaryUser> user;
      std::unique_ptr<FullDisk> full;
      if (asOrdinaryUser) user = std::make_unique<AsOrdinaryUser>();
      if (onAFullDisk) full = std::make_unique<FullDisk>();
      if (std::string(row.what) == "a file locked by another program") {
        ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
        // An exclusive transaction keeps out readers too, so the game cannot be loaded. SQLite
        // treats two connections in one process as rivals, so no second program is needed.
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
      }
      opened = std::make_unique<PrefsFolder>(folder);
      if (holder) {
        // Nothing was written under the lock, so rolling back leaves the bytes as they were for
        // the comparison below.
        sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        holder = nullptr;
      }
    }
    EXPECT_EQ(opened->outcome(), row.outcome) << opened->problem();
    EXPECT_NE(opened->problem().find(row.cause), std::string::npos) << opened->problem();
    if (!folder.empty()) {
      // The message must name the preference file if there was one, and otherwise the folder, as
      // with notes.txt.
      const std::string named = regular ? file.string() : folder.string();
      EXPECT_NE(opened->problem().find(named), std::string::npos) << opened->problem();
    }
    EXPECT_EQ(opened->problem().find("No such file"), std::string::npos) << opened->problem();
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);

    if (row.setAside) {
      ASSERT_TRUE(opened->setAside().has_value());
      EXPECT_EQ(ReadBytes(*opened->setAside()), before) << "kept byte for byte";
      EXPECT_NE(opened->problem().find(opened->setAside()->string()), std::string::npos);
    } else if (regular) {
      EXPECT_EQ(ReadBytes(file), before) << "left byte for byte";
    }
    if (!folderBytes.empty()) {
      EXPECT_EQ(ReadBytes(folder), folderBytes);
    }

    auto store = opened->TakeStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetString("Dolphin"), row.keepsTheGame ? "Labyrinth" : "");
    store->SetString("Seal", "Home");
    // Saving succeeds in memory as well, so the game needs no special path for an unusable folder.
    EXPECT_TRUE(store->Save());
    if (row.outcome == Outcome::Saved) {
      // Store and folder are released before reopening, so the value can only come from the disk.
      store.reset();
      opened.reset();
      PreferenceStore again(std::make_unique<SqlitePrefsBackend>(file));
      EXPECT_EQ(again.GetString("Seal"), "Home") << "the fresh file is in use";
    }
    std::error_code ignored;  // let the scratch folder go
    // A folder of mode 0555 would stop an ordinary user from deleting what is in it. Rows without
    // these folders just set the ignored error.
    for (const char* sub : {"ro", "locked"}) fs::permissions(scratch.Path() / sub, fs::perms(0755), ignored);
  }
}

TEST(PrefsFolder, OneProcessOwnsAFolderAtATime) {
  KELVORN_SKIP_IN_BROWSER_BUILD("its file system has no locks between processes");
  TempFolder scratch;
  auto first = std::make_unique<PrefsFolder>(scratch.Path());
  ASSERT_EQ(first->outcome(), Outcome::Saved) << first->problem();
  auto store = first->TakeStore();
  store->SetString("Dolphin", "Labyrinth");
  ASSERT_TRUE(store->Save());

  {
    LogCapture log;
    // The second owner lives in the same process, so the lock has to conflict between two objects,
    // not only between processes. POSIX record locks would not.
    PrefsFolder second(scratch.Path());
    EXPECT_EQ(second.outcome(), Outcome::InUse);
    EXPECT_NE(second.problem().find("already running"), std::string::npos) << second.problem();
    EXPECT_NE(second.problem().find(scratch.Path().string()), std::string::npos) << second.problem();
    auto other = second.TakeStore();
    // If this store reached the first one's file, the wipe would show in the last check of the
    // test.
    other->DeleteAll();
    EXPECT_TRUE(other->Save());  // in memory: the first one's file is not touched
  }
  store.reset();
  first.reset();

  PrefsFolder later(scratch.Path());
  ASSERT_EQ(later.outcome(), Outcome::Saved) << "the lock goes with its holder";
  EXPECT_EQ(later.TakeStore()->GetString("Dolphin"), "Labyrinth");
}

TEST(PrefsFolder, ASecondUnusableFileGetsTheNextFreeName) {
  TempFolder scratch;
  for (int n = 1; n <= 2; ++n) {
    // The second pass overwrites whatever the first opening left under this name. Its number marks
    // which garbage ended up in which kept file.
    WriteBytes(scratch / "prefs.sqlite", "garbage " + std::to_string(n) + std::string(600, 'x'));
    PrefsFolder opened(scratch.Path());
    ASSERT_TRUE(opened.setAside().has_value());
    // On the second pass unusable-1 is taken, so the file becomes unusable-2 and the first one is
    // not overwritten.
    EXPECT_EQ(opened.setAside()->filename(), "prefs.sqlite.unusable-" + std::to_string(n));
  }
  EXPECT_EQ(ReadBytes(scratch / "prefs.sqlite.unusable-1").substr(0, 9), "garbage 1");
  EXPECT_EQ(ReadBytes(scratch / "prefs.sqlite.unusable-2").substr(0, 9), "garbage 2");
}

// Rows a later version may write: kept through every save, named once.
TEST(PrefsFolder, EntriesOfUnknownFormAreKeptAsTheyAre) {
  TempFolder scratch;
  const auto file = scratch / "prefs.sqlite";
  WriteOurFile(file);
  // Each row misfits its type: 9000000000 is above the 32-bit maximum of 2147483647, 'twelve' is
  // text in an int, 1.5 is a plain real in a float, and the last is a blob in a string.
  RunSql(file,
         "INSERT INTO prefs VALUES ('Big', 'int', 9000000000), ('Words', 'int', 'twelve'),"
         " ('Real', 'float', 1.5), ('Dolphin2', 'string', x'0102');");
  // Reads past the store on its own connection. The storage class and the quoted value are
  // included, so a number turned into text would show as a change.
  auto rawRows = [&] {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT key || '|' || type || '|' || typeof(value) || '|' || quote(value) FROM prefs"
                       " WHERE key IN ('Big', 'Words', 'Real', 'Dolphin2') ORDER BY key;",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    // The statement must go first; SQLite refuses to close a connection that still has one.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
  };
  const auto before = rawRows();
  ASSERT_EQ(before.size(), 4u);

  LogCapture log;
  {
    PrefsFolder opened(scratch.Path());
    auto store = opened.TakeStore();
    EXPECT_FALSE(store->HasKey("Big"));
    store->SetInt("Seal", 1);
    store->DeleteAll();  // a new game: the game cannot see, and so cannot wipe, what it does not know
    store->SetString("Real", "mine now");  // the game's own write of such a key wins
    // Repeated saves show that the kept rows are neither lost nor doubled, and that the warning is
    // not logged again.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(store->Save());
  }
  EXPECT_EQ(log.Count("entries of unknown form"), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "'Big'"));
  auto after = rawRows();
  // Rows come sorted by key: Big, Dolphin2, Real, Words. Only index 2, Real, was overwritten by
  // the game, so the other three must match exactly.
  EXPECT_EQ(after, (std::vector<std::string>{before[0], before[1], "Real|string|text|'mine now'", before[3]}));
}

}  // namespace
}  // namespace engine
