/*
 * Checks how the key for encrypted preferences is found, made, refused and put into use. Each test
 * builds an AesKeySetup from a key file path and a flag that allows a missing file to be made,
 * then looks at its state, the file on disk, the log, and what AES can do at that moment. AES
 * keeps its current settings outside any object the tests pass around, so the lifetime of each
 * setup object matters and many are confined to a block. A key or vector from the environment goes
 * before one from the file, and neither may show up in the log.
 */
#include "game/progress/AesKeySetup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/TempFolder.h"
#include "game/progress/AES.h"
#include "platform/crypto/Aes256Cbc.h"
#include "platform/crypto/Base64.h"
#include "platform/os/Settings.h"
#include "support/ScopedEnvironment.h"

namespace kelvorn::utils::crypto {
namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::testing::TempFolder;
using platform::crypto::Base64Encode;
using Bytes = std::vector<std::uint8_t>;

// Binary mode keeps every byte as stored, so two reads can be compared to show that a file was not
// rewritten. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  // The mode matters to the tests that expect a quiet log: a key file that others can read draws a
  // warning.
  fs::permissions(file, fs::perms(0600));
}

unsigned Mode(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // The mask keeps the permission and special bits and drops the file type, so a regular file and
  // a folder can both be compared with a plain octal mode such as 0600 or 0700.
  return st.st_mode & 07777;
}

std::string HexOf(const Bytes& bytes) {
  std::ostringstream out;
  // The width applies to one output only, so it is set again for each byte; byte 7 becomes 07. The
  // cast to int prints a number instead of a character.
  for (auto b : bytes) out << std::hex << std::setw(2) << std::setfill('0') << int(b);
  return out.str();
}

// A fresh key and vector as Base64 settings, made by the test itself.
struct Secret {
  // A key of 32 bytes and a vector of 16 are the sizes AES-256 in CBC mode takes. They are drawn
  // afresh for each object, so two Secrets in one test stand for different keys.
  Bytes key = platform::crypto::RandomBytes(32), iv = platform::crypto::RandomBytes(16);
  std::string KeyStr() const { return Base64Encode(key); }
  std::string IvStr() const { return Base64Encode(iv); }
  std::string File() const { return "prefs.key = " + KeyStr() + "\nprefs.iv = " + IvStr() + "\n"; }
};

// What AES does now: the plain text it decrypts from a cipher text made under s, or "<fails>".
std::string DecryptsUnder(const Secret& s) {
  const Bytes plain = {'F', 'o', 'k', 'a'};
  try {
    // The cipher text is made directly with the platform cipher under s, bypassing the AES
    // settings. Getting the plain text back therefore shows that AES is now using exactly this key
    // and vector.
    return AES::DecryptStringFromBytes(platform::crypto::Aes256CbcEncrypt(s.key, s.iv, plain));
  } catch (const std::exception&) {
    return "<fails>";
  }
}

// With no key set up encryption throws, so this tells whether any key is in use, without saying
// which.
bool CanEncrypt() {
  try {
    AES::EncryptStringToBytes("x");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Every entry of the log, as one text.
std::string AllOf(const LogCapture& log) {
  std::string all;
  for (const auto& e : log.Entries()) all += e.text + "\n";
  return all;
}

// Members are initialised in the order they are declared, so dir has to stand before file, which
// is built from it. The two folders above the key file do not exist at first, which lets the tests
// see whether a setup creates them.
struct AesKeySetupTest : ::testing::Test {
  TempFolder dir;
  kelvorn::testing::ScopedEnvironment env;
  LogCapture log;
  fs::path file = dir / "config" / "kelvorn" / "prefs-key.conf";

  // Values left in the environment of whoever runs the tests would override the key file and
  // change the results.
  void SetUp() override { env.Unset("KELVORN_PREFS_KEY").Unset("KELVORN_PREFS_IV"); }

  // The setting values (and the bytes they stand for) must never be in the log.
  void ExpectNotLogged(const std::string& keyStr, const std::string& ivStr) {
    // The key is looked for in three forms: as Base64, as hex digits and as raw bytes. The vector
    // is looked for as Base64.
    const std::string all = AllOf(log);
    EXPECT_EQ(all.find(keyStr), std::string::npos) << all;
    EXPECT_EQ(all.find(ivStr), std::string::npos) << all;
    const Bytes key = platform::crypto::Base64Decode(keyStr);
    EXPECT_EQ(all.find(HexOf(key)), std::string::npos) << all;
    EXPECT_EQ(all.find(std::string(key.begin(), key.end())), std::string::npos);
  }
};

TEST_F(AesKeySetupTest, AFirstStartMakesAPrivateKeyFileAndLaterStartsUseIt) {
  std::string made;
  {
    // The block ends this setup before the second start below, as closing the game would, while
    // the file it wrote stays.
    AesKeySetup setup({file, true});
    EXPECT_TRUE(setup.ready());
    EXPECT_TRUE(setup.made());
    EXPECT_EQ(setup.problem(), "");
    EXPECT_TRUE(CanEncrypt());
    made = ReadFile(file);
  }
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Mode(file.parent_path()), 0700u);
  EXPECT_EQ(Mode(file.parent_path().parent_path()), 0700u);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "made a new key for this installation in " + file.string()));
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);

  // The file is an ordinary settings file with a key and a vector of the right sizes.
  const auto settings = platform::os::Settings::Load(file);
  const auto key = settings.FromFile("prefs.key"), iv = settings.FromFile("prefs.iv");
  // Both values are optional and are dereferenced below, so the test has to stop here if either is
  // absent.
  ASSERT_TRUE(key && iv);
  Secret stored;
  stored.key = platform::crypto::Base64Decode(key->text);
  stored.iv = platform::crypto::Base64Decode(iv->text);
  EXPECT_EQ(stored.key.size(), 32u);
  EXPECT_EQ(stored.iv.size(), 16u);
  EXPECT_NE(HexOf(stored.key), std::string(64, '0'));
  ExpectNotLogged(key->text, iv->text);

  // Later starts read the same key and never write the file again.
  log.Clear();
  AesKeySetup again({file, true});
  EXPECT_TRUE(again.ready());
  EXPECT_FALSE(again.made());
  // Comparing the whole text with the copy taken at the first start would reveal even a rewrite
  // with a different key.
  EXPECT_EQ(ReadFile(file), made);
  EXPECT_EQ(DecryptsUnder(stored), "Foka");
  EXPECT_FALSE(log.Contains("made a new key"));

  // Another installation makes another key.
  AesKeySetup elsewhere({dir / "other" / "prefs-key.conf", true});
  EXPECT_NE(ReadFile(dir / "other" / "prefs-key.conf"), made);
}

TEST_F(AesKeySetupTest, AKeyFileAlreadyThereIsUsedAndNeverReplaced) {
  const Secret s;
  WriteFile(file, "# set up by the venue\n" + s.File());
  const std::string before = ReadFile(file);
  AesKeySetup setup({file, true});
  EXPECT_TRUE(setup.ready());
  EXPECT_FALSE(setup.made());
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(DecryptsUnder(s), "Foka");
  ExpectNotLogged(s.KeyStr(), s.IvStr());
  EXPECT_TRUE(log.Entries().empty()) << AllOf(log);
}

TEST_F(AesKeySetupTest, TheEnvironmentOverridesTheFileAndStopsAFirstStartMakingOne) {
  const Secret fromEnv, fromFile;
  env.Set("KELVORN_PREFS_KEY", fromEnv.KeyStr()).Set("KELVORN_PREFS_IV", fromEnv.IvStr());
  {
    AesKeySetup setup({file, true});
    EXPECT_TRUE(setup.ready());
    EXPECT_FALSE(setup.made());
    // The folder is checked, not just the file: with both values in the environment nothing at all
    // is created.
    EXPECT_FALSE(fs::exists(file.parent_path()));
    EXPECT_EQ(DecryptsUnder(fromEnv), "Foka");
  }
  {
    // With both in the environment the file is not even read.
    WriteFile(file, "this is not a settings file\n");
    AesKeySetup setup({file, true});
    EXPECT_TRUE(setup.ready());
  }
  {
    // One from each: the environment's key with the file's vector.
    WriteFile(file, fromFile.File());
    // The key variable is still set from the top of the test, so only the vector falls back to the
    // file.
    env.Unset("KELVORN_PREFS_IV");
    AesKeySetup setup({file, true});
    Secret mixed;
    mixed.key = fromEnv.key;
    mixed.iv = fromFile.iv;
    EXPECT_EQ(DecryptsUnder(mixed), "Foka");
  }
  ExpectNotLogged(fromEnv.KeyStr(), fromEnv.IvStr());
  ExpectNotLogged(fromFile.KeyStr(), fromFile.IvStr());
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0) << AllOf(log);
}

TEST_F(AesKeySetupTest, AMissingOrMalformedSettingIsOneClearErrorAndLeavesNoKeySetUp) {
  const Secret good;
  const std::string leak = "SECRETLEAK";  // part of every bad value: never in a message
  // Base64 turns each started group of 3 bytes into 4 characters, so 31 bytes and 32 bytes both
  // give 44. The text looks right by its length, and the fault shows only once it is decoded.
  const std::string shortKey = Base64Encode(Bytes(31, 7));
  struct Case {
    const char* what;
    std::string fileText;  // empty: no file
    std::string envKey;    // set when not empty
    bool make;
    std::string said;
  };
  // The two bad Base64 values fail differently. The one in the file has 11 characters, which is
  // not a multiple of 4; the one from the environment has 12, so its length passes and the
  // exclamation marks are what is wrong. Wherever a file exists, making one is allowed, which
  // shows that a faulty file is still not replaced.
  const std::vector<Case> cases = {
      {"no file, not asked to make one", "", "", false,
       "no key set up: set prefs.key in " + file.string() + " or KELVORN_PREFS_KEY, and prefs.iv in " +
           file.string() + " or KELVORN_PREFS_IV"},
      {"a file without the vector", "prefs.key = " + good.KeyStr() + "\n", "", true,
       "no key set up: set prefs.iv in " + file.string() + " or KELVORN_PREFS_IV"},
      {"a key that is not Base64", "prefs.key = " + leak + "!\nprefs.iv = " + good.IvStr() + "\n", "", true,
       "prefs.key (" + file.string() + " line 1) is not Base64 text: 11 characters, not a multiple of 4"},
      {"a key of 31 bytes", "prefs.key = " + shortKey + "\nprefs.iv = " + good.IvStr() + "\n", "", true,
       "prefs.key (" + file.string() + " line 1) holds 31 bytes; it must hold 32 (44 characters of Base64)"},
      {"a vector the size of a key", "prefs.key = " + good.KeyStr() + "\nprefs.iv = " + good.KeyStr() + "\n", "",
       true, "prefs.iv (" + file.string() + " line 2) holds 32 bytes; it must hold 16 (24 characters of Base64)"},
      {"a line that is not a setting", "prefs.key " + leak + "\n", "", true,
       file.string() + " line 1: is not a setting"},
      {"a bad key from the environment", good.File(), leak + "!!", true,
       "prefs.key (KELVORN_PREFS_KEY) is not Base64 text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without the key folder, so a file from the case before cannot be picked up.
    fs::remove_all(file.parent_path());
    if (!c.fileText.empty()) WriteFile(file, c.fileText);
    kelvorn::testing::ScopedEnvironment caseEnv;
    if (!c.envKey.empty()) caseEnv.Set("KELVORN_PREFS_KEY", c.envKey);
    log.Clear();
    // Declared outside the inner block, so it outlives the failed setup. Inside the block this
    // good key must be out of use, and after it the same key must work again.
    AES::Settings earlier(good.KeyStr(), good.IvStr());  // a previous session's: must not stay in use
    {
      AesKeySetup setup({file, c.make});
      EXPECT_FALSE(setup.ready());
      EXPECT_FALSE(setup.made());
      EXPECT_NE(setup.problem().find(c.said), std::string::npos) << setup.problem();
      EXPECT_TRUE(setup.problem().starts_with("encrypted preferences are off, their entries read as their defaults: "));
      EXPECT_EQ(log.CountLevel(LogLevel::Error), 1) << AllOf(log);
      // Together with the count above, this means the error is the sole entry: no warning or
      // notice goes with it.
      EXPECT_EQ(log.Entries().size(), 1u) << AllOf(log);
      EXPECT_TRUE(log.Contains(LogLevel::Error, c.said));
      EXPECT_FALSE(CanEncrypt());
      EXPECT_EQ(DecryptsUnder(good), "<fails>");
      // A message may describe a bad value by its source, line and length, but must not quote it.
      EXPECT_EQ(AllOf(log).find(leak), std::string::npos) << AllOf(log);
      if (c.fileText.empty()) {
        EXPECT_FALSE(fs::exists(file));
      } else {
        EXPECT_EQ(ReadFile(file), c.fileText);  // left for its owner to mend
      }
    }
    EXPECT_EQ(DecryptsUnder(good), "Foka");  // the earlier settings are back
  }
  ExpectNotLogged(good.KeyStr(), good.IvStr());
}

TEST_F(AesKeySetupTest, AKeyThatCannotBeStoredOrFoundIsAnErrorAndTheGamePlaysOn) {
  WriteFile(dir / "note", "a note\n");
  // The path runs through note, which is a regular file. A folder cannot be created beneath a file
  // whatever the user's rights, so the write fails even when the tests run as root.
  const fs::path blocked = dir / "note" / "kelvorn" / "prefs-key.conf";
  AesKeySetup cannotMake({blocked, true});
  EXPECT_FALSE(cannotMake.ready());
  EXPECT_NE(cannotMake.problem().find("cannot write " + blocked.string()), std::string::npos)
      << cannotMake.problem();
  EXPECT_EQ(ReadFile(dir / "note"), "a note\n");

  log.Clear();
  // Without a path there is no file to suggest, so the message names just the two environment
  // variables.
  AesKeySetup noFolder({std::nullopt, true});
  EXPECT_FALSE(noFolder.ready());
  EXPECT_NE(noFolder.problem().find("set KELVORN_PREFS_KEY, and KELVORN_PREFS_IV (there is no configuration folder"),
            std::string::npos)
      << noFolder.problem();
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
}

TEST_F(AesKeySetupTest, AKeyFileOthersCanReadIsUsedWithAWarning) {
  const Secret s;
  WriteFile(file, s.File());
  // Widens the mode that WriteFile had set, so this is the one property that differs from a file
  // used without a word.
  fs::permissions(file, fs::perms(0644));
  AesKeySetup setup({file, true});
  EXPECT_TRUE(setup.ready());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, file.string() + " can be read by other users"));
  EXPECT_EQ(Mode(file), 0644u);  // the owner's to change
  ExpectNotLogged(s.KeyStr(), s.IvStr());
}

TEST_F(AesKeySetupTest, TheDefaultKeyFileIsInTheConfigurationFolder) {
  env.Set("XDG_CONFIG_HOME", dir.Path().string());
  EXPECT_EQ(AesKeySetup::DefaultKeyFile(), dir / "kelvorn" / "prefs-key.conf");
  // With neither variable there is no folder to build the path from. The result is the same empty
  // optional that a setup accepts as having no key file.
  env.Unset("XDG_CONFIG_HOME").Unset("HOME");
  EXPECT_EQ(AesKeySetup::DefaultKeyFile(), std::nullopt);
}

}  // namespace
}  // namespace kelvorn::utils::crypto
