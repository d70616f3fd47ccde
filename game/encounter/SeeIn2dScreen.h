#pragma once
// The 2D encounter screen: the scanned animal in front of a fixed camera,
// its rescue, Take with the cheer, and the way back to the menu.

#include <cstdint>
#include <functional>

#include "engine/audio/AudioSource.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/animals/Animal.h"
#include "game/qr/QrCodeLocation.h"
#include "game/screens/ScreenScript.h"

namespace kelvorn {

class TopBarScript;
class WhaleBubbleController;
class PlayTimeManager;
class ScoreManager;

class SeeIn2dScreen : public ScreenScript {
 public:
  /* AUTHORED */
  engine::Ref<engine::SceneObject> blurPlane;
  engine::Ref<engine::SceneObject> nonArBackgroundPlane;
  engine::Ref<engine::SceneObject> tooClosePopup;
  engine::Ref<engine::SceneObject> fadeImage;
  engine::Ref<engine::ui::Button> takeBtn;
  engine::Ref<TopBarScript> topBar;
  engine::Ref<engine::AudioSource> gameAudio;
  engine::Ref<WhaleBubbleController> whaleBubbleController;
  engine::Ref<engine::ui::Text> timerText;
  engine::Ref<engine::ui::Text> scoreText;

  /* STATE, for tests and dumps */
  Animal animal() const { return _animal; }
  bool isCollected() const { return _isCollected; }
  QrCodeLocation scannedLocation() const { return _scannedLocation; }
  engine::SceneObject* placedItem() const { return _placedItem.get(); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void CollectAutomaticallyIfCan();
  void TakeOnClick();
  void BackOnClick();
  engine::Routine ShowBubbleWithAnimalChat();
  engine::Routine ShowBubbleWithCheer(std::function<void()> onComplete);
  void OnTimerTick(std::int64_t timeInMs);
  void OnScoreChanged(std::int32_t newScore);
  void ShowAnimalScreen();

  std::string _animalTemplateToBePlacedOn;  // resource path of the template
  engine::Ref<engine::SceneObject> _placedItem;
  Animal _animal = Animal::None;
  engine::Ref<kelvorn::ScreenManager> _screenManager;
  engine::Ref<PlayTimeManager> _playTimeManager;
  engine::Ref<ScoreManager> _scoreManager;
  bool _isCollected = false;
  QrCodeLocation _scannedLocation = QrCodeLocation::None;
  engine::ListenerToken _backToken = 0, _takeToken = 0, _tickToken = 0, _scoreToken = 0;
  bool _listening = false;
};

}  // namespace kelvorn
