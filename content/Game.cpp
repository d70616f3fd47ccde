#include "content/Game.h"

#include "content/l10n/Terms.h"
#include "content/scenes/ArScene.h"
#include "content/scenes/InfoOverlay.h"
#include "content/scenes/MenuScene.h"
#include "content/templates/AnimalTemplates.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/video/VideoDecoder.h"
#include "platform/video/FfmpegVideoDecoder.h"

namespace kelvorn::content {

void RegisterScenes(engine::Runtime& rt) {
  rt.RegisterScene("MenuScene", BuildMenuScene);
  rt.RegisterScene("chryste_panie", BuildArScene);
  RegisterAnimalTemplates(rt);
  RegisterInfoOverlay(rt);
}

GameSession::GameSession(Options options) {
  if (options.prefsFile) {
    _prefsFolder = std::make_unique<engine::PrefsFolder>(options.prefsFile->parent_path(),
                                                         options.prefsFile->filename().string());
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
  if (options.beforeFirstScene) options.beforeFirstScene(rt);
  rt.LoadScene(options.firstScene);
}

GameSession::~GameSession() {
  _runtime.reset();
  platform::l10n::Localization::SetCurrent(_previous);
}

}  // namespace kelvorn::content
