/*
 * Show activates the object before OnShow, and Hide calls OnHide before deactivating it, so both
 * hooks run with the object switched on.
 */
#include "game/screens/ScreenScript.h"

#include "engine/core/SceneObject.h"
#include "game/screens/ScreenManager.h"

namespace kelvorn {

kelvorn::ScreenManager* ScreenScript::ScreenManager() {
  if (!screenManager) screenManager = engine::Ref<kelvorn::ScreenManager>(kelvorn::ScreenManager::Instance());
  return screenManager.get();
}

void ScreenScript::Show() {
  object().SetActive(true);
  OnShow();
}

void ScreenScript::Hide() {
  OnHide();
  object().SetActive(false);
}

}  // namespace kelvorn
