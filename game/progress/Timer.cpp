/*
 * Shows the score and play time on a small panel and slides it on a button click. Awake fetches
 * the managers; OnEnable subscribes to them and to the button, then writes the current values so
 * the texts need not wait for the next event. OnDisable removes the same listeners through the
 * saved tokens.
 */
#include "game/progress/Timer.h"

#include "engine/core/Runtime.h"
#include "engine/tween/Tween.h"
#include "game/progress/PlayTimeManager.h"
#include "game/progress/ScoreManager.h"
#include "game/progress/TimerUtils.h"

namespace kelvorn {

void Timer::Awake() {
  _scoreManager = engine::Ref<ScoreManager>(ScoreManager::Instance());
  _playTimeManager = engine::Ref<PlayTimeManager>(PlayTimeManager::Instance());
}

void Timer::OnEnable() {
  if (timerToggleBtn) _clickToken = timerToggleBtn->onClick.AddListener([this] { ShowHideTimer(); });
  if (_scoreManager) _scoreToken = _scoreManager->ScoreChanged.AddListener([this](std::int32_t s) { OnScoreChanged(s); });
  if (_playTimeManager) _tickToken = _playTimeManager->TimerTick.AddListener([this](std::int64_t t) { OnTimerTick(t); });
  if (totalScoreTXT) totalScoreTXT->text = std::to_string(_scoreManager ? _scoreManager->GetCurrentScore() : 0);
  OnTimerTick(_playTimeManager ? _playTimeManager->GetCurrentPlayTimeInMs() : 0);
}

void Timer::OnDisable() {
  if (_scoreManager) _scoreManager->ScoreChanged.RemoveListener(_scoreToken);
  if (_playTimeManager) _playTimeManager->TimerTick.RemoveListener(_tickToken);
  if (timerToggleBtn) timerToggleBtn->onClick.RemoveListener(_clickToken);
  _scoreToken = _tickToken = _clickToken = 0;
}

void Timer::OnTimerTick(std::int64_t timeInMs) {
  if (timerTXT) timerTXT->text = TimerUtils::MillisecondsToString(timeInMs);
}

void Timer::OnScoreChanged(std::int32_t newScore) {
  if (totalScoreTXT) totalScoreTXT->text = std::to_string(newScore);
}

void Timer::ShowHideTimer() {
  // The target is chosen from the old flag, which flips at once, not when the slide ends: a second
  // click within the 0.2 seconds already aims back at the other position.
  engine::tween::MoveLocalX(object(), _isTimerShowing ? HiddenX : ShownX, _duration);
  _isTimerShowing = !_isTimerShowing;
}

}  // namespace kelvorn
