#include "content/Game.h"

#include "content/l10n/Terms.h"
#include "content/scenes/ArScene.h"
#include "content/scenes/MenuScene.h"
#include "content/templates/AnimalTemplates.h"
#include "engine/prefs/PreferenceStore.h"

namespace kelvorn::content {

void RegisterScenes(engine::Runtime& rt) {
  rt.RegisterScene("MenuScene", BuildMenuScene);
  rt.RegisterScene("chryste_panie", BuildArScene);
  RegisterAnimalTemplates(rt);
}

GameSession::GameSession(Options options) {
  _localization = MakeLocalization(options.language);
  _previous = platform::l10n::Localization::SetCurrent(_localization.get());
  _runtime = std::make_unique<engine::Runtime>();
  engine::Runtime& rt = *_runtime;
  if (options.prefsFile) {
    std::filesystem::create_directories(options.prefsFile->parent_path());
    rt.SetPrefs(std::make_unique<engine::PreferenceStore>(
        std::make_unique<engine::SqlitePrefsBackend>(*options.prefsFile)));
  }
  RegisterScenes(rt);
  if (options.beforeFirstScene) options.beforeFirstScene(rt);
  rt.LoadScene(options.firstScene);
}

GameSession::~GameSession() {
  _runtime.reset();
  platform::l10n::Localization::SetCurrent(_previous);
}

}  // namespace kelvorn::content
