/*
 * Brings one run of the game up and takes it down again. The constructor goes from preferences and
 * key to localization, video decoder, runtime, scene registration and leaderboard store, and loads
 * the first scene last, so its builder finds all of these in place. The current localization and
 * the video decoder factory are shared beyond the session; the destructor puts back only the
 * localization.
 */
#include "content/Game.h"

#include "content/l10n/Terms.h"
#include "content/scenes/ArScene.h"
#include "content/scenes/InfoOverlay.h"
#include "content/scenes/MenuScene.h"
#include "content/scenes/RankingScene.h"
#include "content/templates/AnimalTemplates.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/video/VideoDecoder.h"
#include "platform/video/FfmpegVideoDecoder.h"

namespace kelvorn::content {

void RegisterScenes(engine::Runtime& rt) {
  // These names are the keys LoadScene takes; the default firstScene, "MenuScene", has to match
  // one.
  rt.RegisterScene("MenuScene", BuildMenuScene);
  rt.RegisterScene("chryste_panie", BuildArScene);
  rt.RegisterScene("Ranking", BuildRankingScene);
  RegisterRankingTemplates(rt);
  RegisterAnimalTemplates(rt);
  RegisterInfoOverlay(rt);
}

GameSession::GameSession(Options options) {
  if (options.prefsFile) {
    // "save/prefs.json" splits into the folder "save" and the file name "prefs.json".
    _prefsFolder = std::make_unique<engine::PrefsFolder>(options.prefsFile->parent_path(),
                                                         options.prefsFile->filename().string());
    // Thrown before the shared localization is switched, so a refused start leaves nothing to
    // restore.
    if (_prefsFolder->outcome() == engine::PrefsFolder::Outcome::InUse) throw DataFolderInUse(_prefsFolder->problem());
  }
  if (options.aesKey) _aesKey = std::make_unique<utils::crypto::AesKeySetup>(*options.aesKey);
  _localization = MakeLocalization(options.language);
  _previous = platform::l10n::Localization::SetCurrent(_localization.get());
  // The intro and later clips decode with FFmpeg unless a test chose its own decoder.
  if (!engine::GetVideoDecoderFactory()) engine::SetVideoDecoderFactory(platform::video::FfmpegDecoderFactory());
  _runtime = std::make_unique<engine::Runtime>();
  engine::Runtime& rt = *_runtime;
  if (_prefsFolder) rt.SetPrefs(_prefsFolder->TakeStore());
  RegisterScenes(rt);
  if (options.database) OpenDatabase(*options.database);
  // Runs after registration but before any scene is built, so a screen size set here already holds
  // for the first layout.
  if (options.beforeFirstScene) options.beforeFirstScene(rt);
  rt.LoadScene(options.firstScene);
}

void GameSession::OpenDatabase(const platform::clouddb::DbSettings& settings) {
  namespace db = platform::clouddb;
  std::shared_ptr<db::CloudDb> opened;
  try {
    opened = db::CloudDb::Open(settings);
  } catch (const std::exception& e) {
    engine::LogError(std::string("The leaderboard store cannot be opened (") + e.what() +
                     "); scores are kept in memory in this run");
    opened = db::CloudDb::Open({});
  }
  // Where, but never how to log in: the setting may hold a password.
  if (settings.kind == db::DbSettings::Kind::Postgresql)
    engine::LogInfo("Leaderboard: a PostgreSQL server");
  else
    engine::LogInfo("Leaderboard: " + (settings.sqliteFile ? *settings.sqliteFile : std::string("in memory")));
  _database = std::make_unique<db::ScopedCloudDb>(opened);
  // Not awaited: the constructor goes on while the migration runs, and a failure is only logged.
  opened->MigrateAsync().ContinueWithOnMainThread([](const db::Task<db::Unit>& t) {
    if (!t.IsCompletedSuccessfully()) engine::LogError("The leaderboard store is not ready: " + t.error());
  });
}

// The earlier localization becomes current while this session's own still exists, since members
// are freed after this body.
GameSession::~GameSession() {
  _runtime.reset();  // waits for the store's requests in flight
  _database.reset();
  platform::l10n::Localization::SetCurrent(_previous);
}

}  // namespace kelvorn::content
