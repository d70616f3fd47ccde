/*
 * Declares a component that copies the current score and play time into two texts while enabled,
 * and remembers which of two x positions its panel was last sent to.
 */
#pragma once
// The small score-and-time panel placed on other screens; its button slides
// it in and out.

#include <cstdint>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace kelvorn {

class ScoreManager;
class PlayTimeManager;

class Timer : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> totalScoreTXT;
  engine::Ref<engine::ui::Text> timerTXT;
  engine::Ref<engine::ui::Button> timerToggleBtn;

  static constexpr float ShownX = 540.2f;
  static constexpr float HiddenX = 706.3f;

  bool isTimerShowing() const { return _isTimerShowing; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnTimerTick(std::int64_t timeInMs);
  void OnScoreChanged(std::int32_t newScore);
  void ShowHideTimer();

  engine::Ref<ScoreManager> _scoreManager;
  engine::Ref<PlayTimeManager> _playTimeManager;
  // Starts false, so the first click slides to ShownX; the panel is not moved to HiddenX
  // beforehand.
  bool _isTimerShowing = false;
  float _duration = 0.2f;
  engine::ListenerToken _scoreToken = 0, _tickToken = 0, _clickToken = 0;
};

}  // namespace kelvorn
