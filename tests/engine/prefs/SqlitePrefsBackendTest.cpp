// The durable preference file: values survive reopening, saves are atomic
// even when the saving process is killed, and files that are not ours are
// refused without being touched.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "support/BrowserBuild.h"
#include "tests/engine/prefs/TempFolder.h"

namespace engine {
namespace {

using engine::testing::TempFolder;
using namespace std::chrono_literals;

PreferenceStore OpenStore(const std::filesystem::path& file) {
  return PreferenceStore(std::make_unique<SqlitePrefsBackend>(file));
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Equality that tells NaN payloads and the sign of zero apart.
bool SameValue(const PrefValue& a, const PrefValue& b) {
  if (a.index() != b.index()) return false;
  if (const auto* f = std::get_if<float>(&a)) {
    return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  }
  return a == b;
}

float FloatFromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

/* SURVIVING A RESTART */

TEST(SqlitePrefs, ValuesSurviveClosingAndReopening) {
  TempFolder folder;
  const auto file = folder / "prefs.db";
  const std::string nul("a\0b", 3);
  const PrefMap written = {
      {"int max", std::numeric_limits<std::int32_t>::max()},
      {"int min", std::numeric_limits<std::int32_t>::min()},
      {"int zero", std::int32_t{0}},
      {"float pi", 3.14159274f},
      {"float negative zero", -0.0f},
      {"float smallest", std::numeric_limits<float>::denorm_min()},
      {"float largest", std::numeric_limits<float>::max()},
      {"float infinity", -std::numeric_limits<float>::infinity()},
      {"float NaN with payload", FloatFromBits(0x7fc01234u)},
      {"float one third", 1.0f / 3.0f},
      {"string empty", std::string()},
      {"string SQL", std::string("'); DROP TABLE prefs; --")},
      {"string quotes", std::string("\"double\" 'single' `back`")},
      {"string UTF-8", std::string("Żółw morski 🐢 — 海亀")},
      {"string with NUL", nul},
      {"string long", std::string(1 << 20, 'x')},
      {"", std::string("empty key")},
      {"key 'with' \"quotes\"", std::int32_t{7}},
      {"klucz żółwia 🐢", 2.5f},
      {"key" + nul, std::string("key with NUL")},
      {"key", std::string("differs from the key with NUL")},
  };
  {
    auto store = OpenStore(file);
    EXPECT_TRUE(store.Keys().empty());  // a missing file starts empty
    for (const auto& [key, value] : written) {
      if (const auto* i = std::get_if<std::int32_t>(&value)) store.SetInt(key, *i);
      if (const auto* f = std::get_if<float>(&value)) store.SetFloat(key, *f);
      if (const auto* s = std::get_if<std::string>(&value)) store.SetString(key, *s);
    }
    store.SetString("unsaved", "lost");
    store.DeleteKey("unsaved");
    ASSERT_TRUE(store.Save());
    store.SetString("written after the save", "never saved");
  }
  {
    auto store = OpenStore(file);
    std::vector<std::string> expectedKeys;
    for (const auto& [key, value] : written) expectedKeys.push_back(key);
    EXPECT_EQ(store.Keys(), expectedKeys);
    for (const auto& [key, value] : written) {
      SCOPED_TRACE(key);
      auto read = store.Get(key);
      ASSERT_TRUE(read.has_value());
      EXPECT_TRUE(SameValue(*read, value));
    }
    // A save replaces the whole content: dropped keys are gone afterwards.
    store.DeleteAll();
    store.SetInt("only", 1);
    ASSERT_TRUE(store.Save());
  }
  auto store = OpenStore(file);
  EXPECT_EQ(store.Keys(), std::vector<std::string>{"only"});
  EXPECT_EQ(store.GetInt("only"), 1);
}

TEST(SqlitePrefs, AnEmptyFileBecomesAPreferenceFile) {
  TempFolder folder;
  const auto file = folder / "prefs.db";
  WriteBytes(file, "");
  {
    auto store = OpenStore(file);
    EXPECT_TRUE(store.Keys().empty());
    store.SetString("Screen", "ScoreScreen");
    ASSERT_TRUE(store.Save());
  }
  EXPECT_EQ(OpenStore(file).GetString("Screen"), "ScoreScreen");
}

TEST(SqlitePrefs, RowsOfUnknownFormAreLeftOutWithAWarning) {
  TempFolder folder;
  const auto file = folder / "prefs.db";
  {
    auto store = OpenStore(file);
    store.SetInt("good", 5);
    ASSERT_TRUE(store.Save());
  }
  // Hand-edited rows: an "int" holding text, a "float" holding a real.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO prefs VALUES ('text int', 'int', 'twelve'),"
                         " ('real float', 'float', 1.5);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  LogCapture log;
  auto store = OpenStore(file);
  EXPECT_EQ(store.Keys(), std::vector<std::string>{"good"});
  EXPECT_EQ(store.GetInt("good"), 5);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "kept 2 entries of unknown form"));
}

/* FILES THAT ARE NOT OURS */

void RunSql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(SqlitePrefs, AFileThatIsNotAPreferenceFileIsRefusedAndLeftAsItWas) {
  TempFolder folder;
  std::mt19937 random(12345);
  std::string noise(8192, '\0');
  for (auto& byte : noise) byte = static_cast<char>(random());
  const std::string fakeHeader = std::string("SQLite format 3", 16) + std::string(4080, '\x5a');

  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  };
  const std::vector<Case> cases = {
      {"a short text file", [](const auto& f) { WriteBytes(f, "volume=7\nlanguage=pl\n"); }},
      {"random bytes", [&](const auto& f) { WriteBytes(f, noise); }},
      {"the SQLite header followed by junk", [&](const auto& f) { WriteBytes(f, fakeHeader); }},
      {"another program's SQLite database",
       [](const auto& f) { RunSql(f, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);"); }},
      {"a preference file of a later version",
       [](const auto& f) {
         { SqlitePrefsBackend(f).Save({{"kept", std::int32_t{1}}}); }
         RunSql(f, "PRAGMA user_version = 2;");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = folder / (std::string(c.what) + ".db");
    c.make(file);
    const std::string before = ReadBytes(file);
    ASSERT_FALSE(before.empty());

    try {
      SqlitePrefsBackend backend(file);
      ADD_FAILURE() << "opened a file that is not a preference file";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find("not a preference file"), std::string::npos) << message;
    }
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
  }
}

TEST(SqlitePrefs, AFileThatCannotBeCreatedGivesAClearError) {
  TempFolder folder;
  const auto regular = folder / "regular-file";
  WriteBytes(regular, "not a folder");
  const std::vector<std::filesystem::path> paths = {
      regular / "prefs.db",                   // a folder that is a file
      folder / "missing" / "deeper" / "prefs.db",  // a folder that does not exist
      folder.Path(),                          // a folder, not a file
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.string());
    try {
      SqlitePrefsBackend backend(path);
      ADD_FAILURE() << "opened " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(ReadBytes(regular), "not a folder");
}

/* FAILING SAVES */

// Root ignores file modes, so the failure comes from the folder vanishing
// under an open file: the journal cannot be created any more.
TEST(SqlitePrefs, SaveFailureReturnsFalseLogsAndKeepsTheValues) {
  TempFolder folder;
  const auto inner = folder / "data";
  std::filesystem::create_directories(inner);
  auto store = OpenStore(inner / "prefs.db");
  store.SetString("BlueWhale", "Home");
  ASSERT_TRUE(store.Save());

  std::filesystem::remove_all(inner);
  store.SetString("Seal", "Labyrinth");
  LogCapture log;
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "save failed"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, (inner / "prefs.db").string()));
  EXPECT_EQ(store.GetString("BlueWhale"), "Home");
  EXPECT_EQ(store.GetString("Seal"), "Labyrinth");
  EXPECT_EQ(store.Keys().size(), 2u);
  EXPECT_FALSE(store.Save());  // keeps failing cleanly, no throw
}

/* INTERRUPTED SAVES */

// One complete state per generation. Every value depends on the generation
// and the count varies, so any mix of two generations shows. Large enough
// (about 4 MB) that a save spills pages into the file before it commits.
constexpr int kEntries = 100'000;
int EntryCount(int generation) { return kEntries + (generation % 4) * 1000; }

PrefMap MakeGeneration(int generation) {
  PrefMap state;
  for (int i = 0; i < EntryCount(generation); ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "entry/%07d", i);
    PrefValue value;
    switch (i % 3) {
      case 0: value = generation * 1'000'003 + i; break;
      case 1: value = static_cast<float>(generation) + static_cast<float>(i) * 0.25f; break;
      default: value = "g" + std::to_string(generation) + "/" + std::to_string(i); break;
    }
    state.emplace_hint(state.end(), key, std::move(value));
  }
  state.emplace("generation", generation);
  return state;
}

// What the child reports on its pipe, for each save it makes.
struct SaveReport {
  std::int32_t generation;
  std::int32_t finished;  // 0: the save is starting, 1: it has returned
};

// The child: saves generation after generation until killed, reporting the
// start and the end of each save on the pipe. It drives the backend
// directly because the store's Save only passes its map on, and filling a
// store entry by entry would take longer than the save under test. Never
// returns into the test framework.
[[noreturn]] void SaveUntilKilled(const std::filesystem::path& file, PrefMap state, int reportFd) {
  auto report = [reportFd](SaveReport r) {
    if (write(reportFd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(3);
  };
  try {
    SqlitePrefsBackend backend(file);
    for (int generation = std::get<std::int32_t>(state.at("generation"));; ++generation) {
      if (state.empty()) state = MakeGeneration(generation);
      report({generation, 0});
      backend.Save(state);
      report({generation, 1});
      state.clear();
    }
  } catch (...) {
    _exit(4);
  }
}

// The kill delays come from this seed; KELVORN_TEST_SEED replays a run's delays.
unsigned KillSeed() {
  if (const char* text = std::getenv("KELVORN_TEST_SEED")) return static_cast<unsigned>(std::stoul(text));
  return std::random_device{}();
}

TEST(SqlitePrefs, ASaveKilledPartWayLeavesTheOldOrTheNewState) {
  KELVORN_SKIP_IN_BROWSER_BUILD("a page cannot fork a saving child to kill");
  TempFolder folder;
  const auto file = folder / "prefs.db";
  const auto journal = std::filesystem::path(file.string() + "-journal");

  // Generation 0 on disk; its save time scales the kill delays to this machine.
  std::chrono::steady_clock::duration saveTime;
  {
    SqlitePrefsBackend backend(file);
    const auto state = MakeGeneration(0);
    const auto start = std::chrono::steady_clock::now();
    backend.Save(state);
    saveTime = std::chrono::steady_clock::now() - start;
  }

  const unsigned seed = KillSeed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (replay: KELVORN_TEST_SEED=" + std::to_string(seed) + ")");
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> delayFactor(0.05, 1.1);

  int onDisk = 0;
  int killedMidSave = 0;
  double scale = 1.0;  // halved after a kill that came too late, so a busy machine still lands kills inside saves
  for (int round = 0; round < 16 && (round < 3 || killedMidSave < 2); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Built before the fork so that the child starts saving at once.
    PrefMap next = MakeGeneration(onDisk + 1);

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      SaveUntilKilled(file, std::move(next), pipeFds[1]);
    }
    close(pipeFds[1]);

    // The delay counts from the start of the child's first save, not from the
    // fork, so a slow start-up on a loaded machine does not eat it.
    SaveReport first{};
    const bool started = read(pipeFds[0], &first, sizeof first) == static_cast<ssize_t>(sizeof first);
    if (started) {
      std::this_thread::sleep_for(
          std::chrono::duration_cast<std::chrono::microseconds>(saveTime * scale * delayFactor(random)));
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Exiting on its own means the child's open or save failed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_TRUE(started) << "the child was killed before it reported";

    int lastFinished = onDisk;
    bool saveUnfinished = true;  // the first report was a start
    SaveReport r;
    while (read(pipeFds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) {
      if (r.finished) lastFinished = r.generation;
      saveUnfinished = !r.finished;
    }
    close(pipeFds[0]);
    if (saveUnfinished) {
      ++killedMidSave;
    } else {
      scale /= 2;
    }

    {
      // The last finished save, or the one after it if the kill came between
      // its commit and its report; nothing else, and nothing in between.
      SqlitePrefsBackend backend(file);
      const PrefMap loaded = backend.Load();
      const auto marker = loaded.find("generation");
      ASSERT_NE(marker, loaded.end()) << "the marker is missing; " << loaded.size() << " entries";
      const int generation = std::get<std::int32_t>(marker->second);
      ASSERT_TRUE(generation == lastFinished || generation == lastFinished + 1)
          << "generation " << generation << " after last finished " << lastFinished;
      ASSERT_EQ(loaded.size(), static_cast<std::size_t>(EntryCount(generation)) + 1);
      ASSERT_TRUE(loaded == MakeGeneration(generation)) << "generation " << generation << " has wrong values";
      onDisk = generation;

      // A kill can leave a journal that was created but never written; a
      // reader leaves it, and the next save must still work and clear it.
      ASSERT_NO_THROW(backend.Save(loaded));
      EXPECT_FALSE(std::filesystem::exists(journal)) << "a journal is left after a finished save";
    }
  }
  EXPECT_GE(killedMidSave, 2) << "too few kills landed inside a save";

  // The file is still a working preference file.
  {
    auto store = OpenStore(file);
    EXPECT_EQ(store.GetInt("generation", -1), onDisk);
    store.DeleteAll();
    store.SetString("after", "the crashes");
    ASSERT_TRUE(store.Save());
  }
  auto store = OpenStore(file);
  EXPECT_EQ(store.Keys(), std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace engine
