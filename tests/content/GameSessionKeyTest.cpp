// The encrypted preferences in a whole game: the key a first start makes
// serves every later start of the installation, over the real progress
// file; a game without a usable key plays on with its progress intact.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/Game.h"
#include "engine/core/Log.h"
#include "engine/prefs/TempFolder.h"
#include "game/animals/Animal.h"
#include "game/progress/GameProgress.h"
#include "game/progress/SecurePrefs.h"
#include "game/screens/LanguageSelectionScreen.h"
#include "game/screens/ScreenManager.h"
#include "support/ScopedEnvironment.h"

using namespace kelvorn;

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;

// gtest builds a fresh fixture for each test, and both the key file and the preferences hang off
// its one folder, so two sessions inside a test act as two starts of the same installation.
struct GameSessionKey : ::testing::Test {
  engine::testing::TempFolder dir;
  kelvorn::testing::ScopedEnvironment env;
  fs::path keyFile = dir / "config" / "kelvorn" / "prefs-key.conf";

  // Clears both variables before any session starts, so the outcome rests on the key file and not
  // on the environment of whoever runs the tests.
  void SetUp() override { env.Unset("KELVORN_PREFS_KEY").Unset("KELVORN_PREFS_IV"); }

  // Every call names the same prefsFile, which lets a second session read what the first one
  // saved. With withKeyFile false, aesKey keeps its default and no key is asked for.
  content::GameSession::Options Game(bool withKeyFile = true) {
    content::GameSession::Options o;
    o.prefsFile = dir / "data" / "prefs.sqlite";
    if (withKeyFile) o.aesKey = utils::crypto::AesKeySetup::Options{keyFile, true};
    return o;
  }
  // Runs the game for 3.2 seconds first, so the choice must be the active screen by then; no
  // active screen counts as false.
  static bool ShowsLanguageChoice(engine::Runtime& rt) {
    rt.RunFor(3.2);
    auto* active = ScreenManager::Instance()->ActiveScreen();
    return active && dynamic_cast<LanguageSelectionScreen*>(active);
  }
};

TEST_F(GameSessionKey, EntriesWrittenUnderTheFirstStartsKeyReadBackAfterARestart) {
  {
    LogCapture log;
    content::GameSession game(Game());
    ASSERT_TRUE(game.aesKey() && game.aesKey()->ready());
    EXPECT_TRUE(game.aesKey()->made());
    SecurePrefs::SetString(std::string(SecurePrefsKey::USER_ID), "rodzina-17");
    SecurePrefs::SetInt("visits", 3);
    SecurePrefs::Save();
    GameProgress::MarkCollected(game.runtime().prefs(), Animal::Seal, QrCodeLocation::Home);
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
  }
  // The first session ended with its scope above, so this one must find the key already there:
  // made() is false.
  content::GameSession again(Game());
  EXPECT_FALSE(again.aesKey()->made());
  // The literal pins the stored name behind SecurePrefsKey::USER_ID; changing that constant would
  // orphan entries already saved.
  EXPECT_EQ(SecurePrefs::GetString("UserId"), "rodzina-17");
  EXPECT_EQ(SecurePrefs::GetInt("visits"), 3);
  // The game's own progress stays plain beside them.
  EXPECT_EQ(again.runtime().prefs().GetString("Seal"), "Home");
  EXPECT_TRUE(ShowsLanguageChoice(again.runtime()));
}

TEST_F(GameSessionKey, AGameWhoseKeyIsLostPlaysOnAndReadsItsEncryptedEntriesAsDefaults) {
  {
    content::GameSession game(Game());
    SecurePrefs::SetBool("sound", true);
    SecurePrefs::Save();
    GameProgress::MarkCollected(game.runtime().prefs(), Animal::BlueWhale, QrCodeLocation::Labyrinth);
  }
  // The temporary stream closes at the end of the statement, so the broken key is on disk before
  // the next session reads it.
  std::ofstream(keyFile, std::ios::trunc) << "prefs.key = broken\n";
  LogCapture log;
  content::GameSession game(Game());
  EXPECT_FALSE(game.aesKey()->ready());
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "encrypted preferences are off"));
  EXPECT_FALSE(SecurePrefs::GetBool("sound"));
  EXPECT_TRUE(SecurePrefs::HasKey("sound"));  // kept for when the key comes back
  // Reads fall back to defaults but writes throw, so the kept entry is not replaced while the key
  // is unusable.
  EXPECT_THROW(SecurePrefs::SetBool("sound", false), std::invalid_argument);
  EXPECT_TRUE(GameProgress::IsCollected(game.runtime().prefs(), Animal::BlueWhale));
  EXPECT_TRUE(ShowsLanguageChoice(game.runtime()));
}

TEST_F(GameSessionKey, ASessionThatAsksForNoKeySetsNoneUpAndSaysNothing) {
  LogCapture log;
  content::GameSession game(Game(false));
  // Null means no key was asked for; a key that was asked for but is unusable gives an object
  // whose ready() is false.
  EXPECT_EQ(game.aesKey(), nullptr);
  EXPECT_FALSE(fs::exists(keyFile));
  EXPECT_THROW(SecurePrefs::SetInt("n", 1), std::invalid_argument);
  EXPECT_FALSE(log.Contains("encrypted preferences"));
}

}  // namespace
