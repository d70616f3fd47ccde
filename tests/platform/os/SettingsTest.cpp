/*
 * Checks how settings are read from a name=value file and the environment, where the configuration
 * folder is, and how a private file is created. Parsing comes first, then loading from disk with
 * its size limit, then lookup, where a variable that is set and not empty beats the file. The rest
 * covers WriteNewPrivateFile, which returns true when it made the file, false when something
 * already holds the name, and throws when it cannot write. The tests work in temporary folders and
 * look at modes and listings as well as contents, because leftovers and loose permissions count as
 * failures too.
 */
#include "platform/os/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/TempFolder.h"
#include "support/ScopedEnvironment.h"

namespace platform::os {
namespace {

namespace fs = std::filesystem;
using engine::testing::TempFolder;
using kelvorn::testing::ScopedEnvironment;

// Reads in binary so line ends come back as stored. A file that cannot be opened reads as empty
// text.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& text) {
  // The unnamed stream is closed at the end of the statement, so the text is in the file before
  // the caller's next line.
  std::ofstream(file, std::ios::binary) << text;
}

// Follows links and keeps only the permission bits, with the file type masked off. If stat fails
// the test is marked as failed and the zeroed struct gives 0, which matches none of the modes
// expected here.
unsigned Mode(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::string Value(const Settings& s, const char* name) {
  const auto v = s.FromFile(name);
  // The marker keeps a setting that is absent apart from one that is present but empty, which
  // gives "".
  return v ? v->text : "<none>";
}

TEST(Settings, ReadsNameValueLinesAsPeopleWriteThem) {
  const Settings s = Settings::Parse(
      "\xEF\xBB\xBF# written by hand\r\n"   // a byte-order mark and Windows line ends
      "\n"
      "   \t\n"
      "prefs.key = QUJDRA==\r\n"            // Base64 padding is part of the value
      "  spaced-out\t=\t  two words  \n"
      "url=postgres://h/db?x=1#frag\n"      // only the first '=' splits; '#' inside a value stays
      "empty =\n"
      "  # an indented comment\n"
      "last_line=no newline",
      "kelvorn.conf");
  // Names come back in file order, not sorted, and neither comments nor blank lines appear among
  // them.
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"prefs.key", "spaced-out", "url", "empty", "last_line"}));
  EXPECT_EQ(Value(s, "prefs.key"), "QUJDRA==");
  EXPECT_EQ(Value(s, "spaced-out"), "two words");
  EXPECT_EQ(Value(s, "url"), "postgres://h/db?x=1#frag");
  EXPECT_EQ(Value(s, "empty"), "");
  EXPECT_EQ(Value(s, "last_line"), "no newline");
  EXPECT_EQ(Value(s, "PREFS.KEY"), "<none>");  // names are case-sensitive
  EXPECT_EQ(s.FromFile("prefs.key")->source, "kelvorn.conf line 4");
}

TEST(Settings, ALineThatIsNotASettingNamesItsLineAndNeverItsValue) {
  struct Case {
    const char* what;
    std::string text;
    std::string said;
  };
  // Every faulty line carries the word secret, so the check in the handler can tell if a message
  // quotes the value. The NUL case passes its length, 17, because a plain C string would end after
  // "k = secret" and lose the byte being tested.
  const std::vector<Case> cases = {
      {"no '='", "a = 1\nsecretvalue\n", "f line 2: is not a setting"},
      {"no name", "= secretvalue\n", "f line 1: has no setting name"},
      {"a space inside the name", "pre fs = secretvalue\n", "f line 1: the setting name may hold only"},
      {"set twice", "k = 1\n\nk = secretvalue\n", "f line 3: sets k again (first set on line 1)"},
      {"a NUL byte", std::string("k = secret\0value\n", 17), "f line 1: holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Settings::Parse(c.text, "f");
      // Reached only if Parse returns, so a line that is wrongly accepted fails the test instead
      // of slipping past the handler.
      ADD_FAILURE() << "parsed";
    } catch (const SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
  }
}

TEST(Settings, LoadsAFileAndTellsAMissingOneFromOneThatCannotBeUsed) {
  TempFolder dir;
  const Settings missing = Settings::Load(dir / "absent.conf");
  // A missing file is an ordinary state: Load returns empty settings and fileFound() tells the
  // difference. A path that exists but cannot be read as a file throws.
  EXPECT_FALSE(missing.fileFound());
  EXPECT_TRUE(missing.Names().empty());

  WriteFile(dir / "good.conf", "a = 1\nb = 2\n");
  const Settings good = Settings::Load(dir / "good.conf");
  EXPECT_TRUE(good.fileFound());
  EXPECT_EQ(Value(good, "b"), "2");
  EXPECT_EQ(good.FromFile("b")->source, (dir / "good.conf").string() + " line 2");

  fs::create_directory(dir / "folder.conf");
  EXPECT_THROW(Settings::Load(dir / "folder.conf"), SettingsError);

  // Exactly at the limit is fine; one byte more is refused before reading.
  WriteFile(dir / "full.conf", "a = 1\n" + std::string(Settings::MaxFileBytes - 6, '#'));
  // The setting takes 6 bytes and the filler the rest, so the file is exactly MaxFileBytes long.
  // The filler is one long comment line, which leaves size as the only thing tested.
  EXPECT_NO_THROW(Settings::Load(dir / "full.conf"));
  WriteFile(dir / "big.conf", std::string(Settings::MaxFileBytes + 1, '#'));
  try {
    Settings::Load(dir / "big.conf");
    ADD_FAILURE() << "loaded";
  } catch (const SettingsError& e) {
    // The message gives the actual size, 65537, which is the limit of 65536 plus the one extra
    // byte.
    EXPECT_NE(std::string(e.what()).find("big.conf is 65537 bytes"), std::string::npos) << e.what();
  }
}

TEST(Settings, TheEnvironmentOverridesTheFileUnlessItsVariableIsEmpty) {
  // The variable name is the setting name in capitals behind a fixed prefix, with dots and dashes
  // both turned into underscores.
  EXPECT_EQ(Settings::EnvironmentName("prefs.key"), "KELVORN_PREFS_KEY");
  EXPECT_EQ(Settings::EnvironmentName("db-url.v2"), "KELVORN_DB_URL_V2");

  const Settings s = Settings::Parse("prefs.key = from-file\nprefs.iv = file-iv\n", "f");
  ScopedEnvironment env;
  env.Set("KELVORN_PREFS_KEY", "from-env").Set("KELVORN_PREFS_IV", "").Set("KELVORN_ONLY_ENV", "e");
  EXPECT_EQ(s.Lookup("prefs.key")->text, "from-env");
  // The source names the variable, so a user can see that the value did not come from the file.
  EXPECT_EQ(s.Lookup("prefs.key")->source, "KELVORN_PREFS_KEY");
  EXPECT_EQ(s.Lookup("prefs.iv")->text, "file-iv");  // empty counts as unset
  // The file has no such setting: a variable alone is enough for Lookup to find one.
  EXPECT_EQ(s.Lookup("only.env")->text, "e");
  EXPECT_FALSE(s.Lookup("nowhere").has_value());
  EXPECT_EQ(Settings().Lookup("prefs.key")->text, "from-env");  // no file at all
}

TEST(Settings, ConfigFolderFollowsTheXdgRules) {
  ScopedEnvironment env;
  env.Set("XDG_CONFIG_HOME", "/tmp/xdg").Set("HOME", "/home/ala");
  EXPECT_EQ(ConfigFolder(), fs::path("/tmp/xdg/kelvorn"));
  env.Set("XDG_CONFIG_HOME", "relative/dir");  // ignored, as the rules ask
  EXPECT_EQ(ConfigFolder(), fs::path("/home/ala/.config/kelvorn"));
  env.Unset("XDG_CONFIG_HOME");
  EXPECT_EQ(ConfigFolder(), fs::path("/home/ala/.config/kelvorn"));
  env.Unset("HOME");
  // With neither variable usable there is no folder to offer, so callers must be ready for an
  // empty result.
  EXPECT_FALSE(ConfigFolder().has_value());
}

// Restores the process umask after a test that loosens it.
struct ScopedUmask {
  // umask() sets the new mask and returns the former one, so a single call both loosens it and
  // saves what the destructor puts back. The mask belongs to the whole process, not to this object
  // or thread.
  explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old); }
  mode_t old;
};

// Hidden files are listed too, so a temporary with a leading dot would be seen. The order is
// unspecified, which does not matter for the one-entry listings compared here.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

TEST(WriteNewPrivateFile, MakesAnOwnerOnlyFileInOwnerOnlyFoldersWhateverTheUmask) {
  TempFolder dir;
  ScopedUmask open(0);  // a umask that would leave everything world-writable
  const fs::path file = dir / "config" / "kelvorn" / "secret.conf";
  ASSERT_TRUE(WriteNewPrivateFile(file, "k = v\n"));
  EXPECT_EQ(ReadFile(file), "k = v\n");
  // With a umask of 0 nothing is taken away from the requested mode, so 0600 here and 0700 below
  // must come from the function itself, for both folders it had to make.
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Mode(dir / "config"), 0700u);
  EXPECT_EQ(Mode(dir / "config" / "kelvorn"), 0700u);
  EXPECT_EQ(Listing(dir / "config" / "kelvorn"), std::vector<std::string>{"secret.conf"});  // no temporary left
}

TEST(WriteNewPrivateFile, NeverReplacesAFileOrChangesAFolderItDidNotMake) {
  TempFolder dir;
  fs::create_directory(dir / "theirs");
  // Set explicitly because the mode given at creation depends on the umask of whoever runs the
  // test.
  fs::permissions(dir / "theirs", fs::perms(0755));
  WriteFile(dir / "theirs" / "secret.conf", "k = old\n");
  fs::permissions(dir / "theirs" / "secret.conf", fs::perms(0644));

  // A name already taken is reported by false, not by an exception, and the old text and its
  // looser mode stay as they were.
  EXPECT_FALSE(WriteNewPrivateFile(dir / "theirs" / "secret.conf", "k = new\n"));
  EXPECT_EQ(ReadFile(dir / "theirs" / "secret.conf"), "k = old\n");
  EXPECT_EQ(Mode(dir / "theirs" / "secret.conf"), 0644u);

  ASSERT_TRUE(WriteNewPrivateFile(dir / "theirs" / "other.conf", "x\n"));
  // The private mode goes to the new file only; a folder that was there before keeps its 0755.
  EXPECT_EQ(Mode(dir / "theirs"), 0755u);
  EXPECT_EQ(Mode(dir / "theirs" / "other.conf"), 0600u);

  // A dangling link in the file's place is someone's too.
  fs::create_symlink(dir / "nowhere", dir / "theirs" / "link.conf");
  // An existence check that follows links would call this name free, and a write through the link
  // would create its target. The result is false, and the target still does not exist.
  EXPECT_FALSE(WriteNewPrivateFile(dir / "theirs" / "link.conf", "x\n"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(WriteNewPrivateFile, AFolderThatCannotBeMadeIsAnErrorNamingTheFile) {
  TempFolder dir;
  WriteFile(dir / "note", "a note\n");
  // A plain file stands where a parent folder is needed, so no folders can be made below it.
  // Unlike a taken name, this throws.
  const fs::path file = dir / "note" / "kelvorn" / "secret.conf";
  try {
    WriteNewPrivateFile(file, "k = v\n");
    ADD_FAILURE() << "written";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot write " + file.string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFile(dir / "note"), "a note\n");
}

TEST(WriteNewPrivateFile, OfManyStartsAtOnceExactlyOneWritesAndTheFileIsWhole) {
  TempFolder dir;
  const fs::path file = dir / "kelvorn" / "secret.conf";
  constexpr int Starts = 8;
  std::vector<std::thread> threads;
  std::atomic<int> won{0};
  // One int per thread, so each writes only its own element and no lock is needed; the values are
  // read after the joins.
  std::vector<int> wrote(Starts, 0);
  for (int i = 0; i < Starts; ++i) {
    // i is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      // Long enough that a torn write would show.
      if (WriteNewPrivateFile(file, std::string(4096, static_cast<char>('a' + i)))) {
        wrote[i] = 1;
        ++won;
      }
    });
  }
  for (auto& t : threads) t.join();
  // The threads race for one name and for making its folder. One gets true and the others false;
  // an exception in any of them would end the whole process.
  EXPECT_EQ(won.load(), 1);
  const std::string text = ReadFile(file);
  for (int i = 0; i < Starts; ++i) {
    if (wrote[i]) {
      // The file must hold the winner's letter throughout: if thread 2 won, 4096 times c. A mix of
      // letters or a shorter text would mean that another start had written into it or that the
      // write was cut short.
      EXPECT_EQ(text, std::string(4096, static_cast<char>('a' + i)));
    }
  }
  // The starts that lost must also clear away whatever they had prepared, leaving the one file.
  EXPECT_EQ(Listing(dir / "kelvorn"), std::vector<std::string>{"secret.conf"});
}

}  // namespace
}  // namespace platform::os
