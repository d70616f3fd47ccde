/*
 * Stores the screen to return to, then runs a timed routine that ends by opening the score screen.
 */
#include "game/rescue/EndAnimController.h"

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/progress/PrefsKey.h"
#include "game/progress/ScoreScreenController.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"

namespace kelvorn {

void EndAnimController::Start() {
  auto& prefs = runtime().prefs();
  // Saved before the waits, so a player who quits during the closing animation already has SCORE
  // stored as the current screen.
  prefs.SetString(PrefsKey::SCREEN, Appstrings::SCORE);
  prefs.Save();
  StartRoutine(EndAction());
}

engine::Routine EndAnimController::EndAction() {
  co_await engine::WaitSeconds{kClosingSeconds};
  if (fadeBackground) fadeBackground->SetTrigger("play");
  co_await engine::WaitSeconds{kFadeSeconds};
  if (auto* screens = ScreenManager::Instance())
    screens->ShowScreen<ScoreScreenController>(SceneNames::MenuScene, nullptr, false, true);
}

}  // namespace kelvorn
