#pragma once
// One run of the game on a runtime: its preference store, its localization,
// every scene and template, and the first scene.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/prefs/PrefsFolder.h"
#include "game/progress/AesKeySetup.h"
#include "platform/clouddb/CloudDb.h"
#include "platform/l10n/Localization.h"

namespace kelvorn::content {

void RegisterScenes(engine::Runtime& rt);  // every scene and template of the game

// Another running game holds the data folder (the message says which).
class DataFolderInUse : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Owns the runtime, so the scenes go before the services they listen to.
// A preference file or data folder that cannot be used never stops the game
// (see PrefsFolder): it plays from memory. Only a folder held by another
// running game does: the constructor throws DataFolderInUse.
class GameSession {
 public:
  struct Options {
    std::optional<std::filesystem::path> prefsFile;  // none: in memory only; its folder is locked while the game runs
    std::string language = "English";                // until the player chooses
    std::string firstScene = "MenuScene";
    std::function<void(engine::Runtime&)> beforeFirstScene;  // screen size, seed, devices
    // Where the encrypted preferences' key comes from; none: no key is set up
    // (tests that do not need one). A problem is one error, never a stop.
    std::optional<utils::crypto::AesKeySetup::Options> aesKey;
    // The leaderboard's store, made the default client for the session and
    // migrated at the first start; none: the default client as it is. One
    // that cannot be opened leaves the leaderboard in memory (one error line).
    std::optional<platform::clouddb::DbSettings> database;
  };

  explicit GameSession(Options options);  // loads the first scene
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  engine::Runtime& runtime() { return *_runtime; }
  platform::l10n::Localization& localization() { return *_localization; }
  const engine::PrefsFolder* prefsFolder() const { return _prefsFolder.get(); }  // null: in memory by choice
  const utils::crypto::AesKeySetup* aesKey() const { return _aesKey.get(); }    // null: none asked for

 private:
  void OpenDatabase(const platform::clouddb::DbSettings& settings);

  std::unique_ptr<engine::PrefsFolder> _prefsFolder;  // holds the folder's lock until the runtime is gone
  std::unique_ptr<utils::crypto::AesKeySetup> _aesKey;  // set up while the game runs
  std::unique_ptr<platform::clouddb::ScopedCloudDb> _database;
  std::unique_ptr<platform::l10n::Localization> _localization;
  platform::l10n::Localization* _previous = nullptr;
  std::unique_ptr<engine::Runtime> _runtime;  // declared last: destroyed first
};

}  // namespace kelvorn::content
