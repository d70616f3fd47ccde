/*
 * Connects three buttons to the screen manager while the bar is enabled. Awake caches the manager,
 * OnEnable adds a click listener to each button that is set and keeps its token, and OnDisable
 * hands the tokens back, so enabling the bar again does not stack up listeners.
 */
#include "game/screens/BottomBarScript.h"

#include "game/animals/InventoryScreenController.h"
#include "game/progress/ScoreScreenController.h"
#include "game/qr/ScanQrScreen.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/SceneNames.h"

namespace kelvorn {

void BottomBarScript::Awake() { _screenManager = engine::Ref<ScreenManager>(ScreenManager::Instance()); }

void BottomBarScript::OnEnable() {
  if (scoreButton)
    _scoreToken = scoreButton->onClick.AddListener([this] {
      if (_screenManager) _screenManager->ShowScreen<ScoreScreenController>(true, false);
    });
  if (scanButton)
    _scanToken = scanButton->onClick.AddListener([this] {
      // Names a scene, so the manager loads it first if another one is active; the other two
      // requests stay in the active scene.
      if (_screenManager) _screenManager->ShowScreen<ScanQrScreen>(SceneNames::ArScene, nullptr, true, false);
    });
  if (myAnimalsButton)
    _animalsToken = myAnimalsButton->onClick.AddListener([this] {
      if (_screenManager) _screenManager->ShowScreen<InventoryScreenController>(true, false);
    });
}

void BottomBarScript::OnDisable() {
  if (scoreButton) scoreButton->onClick.RemoveListener(_scoreToken);
  if (scanButton) scanButton->onClick.RemoveListener(_scanToken);
  if (myAnimalsButton) myAnimalsButton->onClick.RemoveListener(_animalsToken);
  _scoreToken = _scanToken = _animalsToken = 0;
}

}  // namespace kelvorn
