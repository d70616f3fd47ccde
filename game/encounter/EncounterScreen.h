#pragma once
// What the 2D and the AR encounter screens share: reading the scanned
// animal from the shared data, the end animal's automatic collection, the
// animal chat, Take with its cheer, the animal screen, Back, and the timer
// and score texts. Each screen calls these steps in its own entry order and
// adds what is particular to it (the fixed camera, or the placement on a
// plane).

#include <cstdint>
#include <functional>
#include <string>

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

class EncounterScreen : public ScreenScript {
 public:
  /* AUTHORED */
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
  const std::string& animalTemplate() const { return _animalTemplateToBePlacedOn; }

 protected:
  void Awake() override;  // takes the three single instances

  /* ENTERING, step by step */
  // Takes the shared data, adds Back, reads the animal, its collected mark,
  // its template and the location. False (logged) without shared data: the
  // screen then stays empty and inert.
  bool ReadSharedData();
  void CollectAutomaticallyIfCan();
  void ListenToTake();
  void ShowTimerAndScore();  // texts now, then following their events

  /* LEAVING */
  // Removes every listener added on entry and forgets the animal.
  void StopEncounter();

  /* THE FLOW */
  void TakeOnClick();
  void BackOnClick();
  engine::Routine ShowBubbleWithAnimalChat();
  engine::Routine ShowBubbleWithCheer(std::function<void()> onComplete);
  void ShowAnimalScreen();
  void OnTimerTick(std::int64_t timeInMs);
  void OnScoreChanged(std::int32_t newScore);

  // The location Take writes into the collected mark; None writes "".
  virtual QrCodeLocation TakeMarkLocation() const = 0;

  std::string _animalTemplateToBePlacedOn;  // resource path of the template
  engine::Ref<engine::SceneObject> _placedItem;
  Animal _animal = Animal::None;
  engine::Ref<kelvorn::ScreenManager> _screenManager;
  engine::Ref<PlayTimeManager> _playTimeManager;
  engine::Ref<ScoreManager> _scoreManager;
  bool _isCollected = false;
  QrCodeLocation _scannedLocation = QrCodeLocation::None;

 private:
  engine::ListenerToken _backToken = 0, _takeToken = 0, _tickToken = 0, _scoreToken = 0;
  bool _backListening = false, _takeListening = false, _tickListening = false, _scoreListening = false;
};

}  // namespace kelvorn
