#include "game/progress/ScoreManager.h"

#include "engine/prefs/PreferenceStore.h"
#include "game/animals/AnimalUtil.h"
#include "game/progress/GameProgress.h"
#include "game/progress/PrefsKey.h"
#include "game/progress/TimerUtils.h"

namespace kelvorn {

/* SCORE */

std::int32_t ScoreManager::GetMinutes(std::int64_t milliseconds) {
  const std::int32_t secs = TimerUtils::WholeSeconds(milliseconds);
  return secs < 60 ? 0 : secs / 60;
}

std::int32_t ScoreManager::GetCurrentScore() const {
  const PlayTimeManager* timer = _playTimeManager.get();
  if (!timer) return 0;
  // No game started means no start entry. A play time of 0 alone is also the
  // very millisecond the start code was read, when the game has begun.
  if (!runtime().prefs().HasKey(PrefsKey::GAME_START_TIMESTAMP)) return 0;
  const std::int64_t t = timer->GetCurrentPlayTimeInMs();
  const std::int32_t score = BaseScore - GetMinutes(t) + 10 * _collectedAnimals;
  return score > 0 ? score : 0;
}

void ScoreManager::UpdateScore() {
  const auto& prefs = runtime().prefs();
  _collectedAnimals = 0;
  for (Animal animal : AnimalUtil::CollectableAnimals())
    if (GameProgress::IsCollected(prefs, animal)) ++_collectedAnimals;
  if (ScoreChanged.HasListeners()) ScoreChanged.Invoke(GetCurrentScore());
}

void ScoreManager::OnTimerTick(std::int64_t timeInMs) {
  // The displays hear of the time penalty once per minute, not once per tick.
  const std::int32_t minutes = GetMinutes(timeInMs);
  if (minutes == _playTimeInMinutes) return;
  _playTimeInMinutes = minutes;
  if (ScoreChanged.HasListeners()) ScoreChanged.Invoke(GetCurrentScore());
}

/* SENT FLAG */

void ScoreManager::ScoreSent() {
  auto& prefs = engine::Runtime::Current().prefs();
  prefs.SetString(PrefsKey::SENT_SCORE_KEY, "");
  prefs.Save();
}

void ScoreManager::ResetSentScoreData() {
  auto& prefs = engine::Runtime::Current().prefs();
  prefs.DeleteKey(PrefsKey::SENT_SCORE_KEY);
  prefs.Save();
}

bool ScoreManager::HasScoreBeenSent() {
  return engine::Runtime::Current().prefs().HasKey(PrefsKey::SENT_SCORE_KEY);
}

/* LIFECYCLE */

void ScoreManager::OnEnable() {
  _playTimeManager = PlayTimeManager::Instance();
  if (!_playTimeManager) return;  // Instance() has logged the set-up fault
  OnTimerTick(_playTimeManager->GetCurrentPlayTimeInMs());
  UpdateScore();
  _tickToken = _playTimeManager->TimerTick.AddListener([this](std::int64_t ms) { OnTimerTick(ms); });
}

void ScoreManager::OnDisable() {
  if (_tickToken != 0 && _playTimeManager) _playTimeManager->TimerTick.RemoveListener(_tickToken);
  _tickToken = 0;
}

}  // namespace kelvorn
