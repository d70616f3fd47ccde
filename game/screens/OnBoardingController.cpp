/*
 * Resets the stored CURRENT_QR to 0 each time the panel is enabled, and on a button click saves
 * the toggle's choice as a string.
 */
#include "game/screens/OnBoardingController.h"

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/progress/PrefsKey.h"
#include "game/screens/Log.h"

namespace kelvorn {

void OnBoardingController::OnEnable() {
  auto& prefs = runtime().prefs();
  prefs.SetInt(PrefsKey::CURRENT_QR, 0);
  prefs.Save();
  if (goToMainMenu) goToMainMenu->onClick.AddListener([this] { Savetoggle(); });
}

void OnBoardingController::OnDisable() {
  // Every listener goes, the authored ones too.
  if (goToMainMenu) goToMainMenu->onClick.RemoveAllListeners();
}

void OnBoardingController::Savetoggle() {
  auto& prefs = runtime().prefs();
  // A missing toggle counts as off and stores "Show".
  std::string value(toggle && toggle->isOn() ? DontShow : "Show");
  prefs.SetString(OnBoardingKey, value);
  prefs.Save();
  // Logs the value read back from the store, not the local one.
  Log::log("saved toggle:  " + prefs.GetString(OnBoardingKey));
}

}  // namespace kelvorn
