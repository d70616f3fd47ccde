#pragma once
// The score screen: title, score, play time, collected and rescued counts,
// and the send-score panel after a finished maze game.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/screens/ScreenScript.h"
#include "platform/l10n/Localizer.h"

namespace kelvorn {

class ScoreManager;
class PlayTimeManager;

class ScoreScreenController : public ScreenScript {
 public:
  /* AUTHORED */
  std::string scoreTitleTextInProgress;
  std::string scoreTitleTextFinished;
  engine::Ref<platform::l10n::Localizer> scoreInfoLocalize;
  engine::Ref<engine::ui::Text> collectedAnimalsTXT;
  engine::Ref<engine::ui::Text> savedAnimalsTXT;
  engine::Ref<engine::ui::Text> timerTXT;
  engine::Ref<engine::ui::Text> totalScoreTXT;
  engine::Ref<engine::SceneObject> sendScorePopUp;
  engine::Ref<engine::ui::Button> sendScoreBTN;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnTimerTick(std::int64_t timeInMs);
  void OnScoreChanged(std::int32_t newScore);
  int GetNumberOfCollectedAnimals() const;
  int GetNumberOfSavedAnimals() const;
  // The play time, or none when a stored timestamp cannot be read (a
  // hand-edited entry): the screen then shows no game rather than blanks.
  std::optional<std::int64_t> ReadablePlayTime() const;

  engine::Ref<ScoreManager> _scoreManager;
  engine::Ref<PlayTimeManager> _playTimeManager;
  engine::ListenerToken _scoreToken = 0, _tickToken = 0;
};

}  // namespace kelvorn
