#pragma once
// The score: BaseScore minus one point per whole minute of play plus ten per
// collected animal, never below 0, and 0 before a game starts. Also keeps the
// flag that the current game's score was sent to the leaderboard.

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/progress/PlayTimeManager.h"
#include "game/screens/Singleton.h"

namespace kelvorn {

class ScoreManager : public PersistentSingleton<ScoreManager> {
 public:
  static constexpr std::int32_t BaseScore = 150;

  engine::Event<std::int32_t> ScoreChanged;  // the new score, after a recount and when the minute changes

  // Play time read fresh, animal count from the last UpdateScore. 0 while no
  // play timer is known.
  std::int32_t GetCurrentScore() const;
  void UpdateScore();  // recounts the collected animals, then raises ScoreChanged

  // The sent flag lives only in the store, so these need no instance.
  static void ScoreSent();           // stores "SentScoreKey" (empty), saves
  static void ResetSentScoreData();  // deletes it, saves
  static bool HasScoreBeenSent();

  void OnTimerTick(std::int64_t timeInMs);  // raises ScoreChanged when the whole minutes change
  // Whole minutes of play: 0 under a minute and for negative times.
  static std::int32_t GetMinutes(std::int64_t milliseconds);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<PlayTimeManager> _playTimeManager;
  std::int32_t _collectedAnimals = 0;
  std::int32_t _playTimeInMinutes = 0;
  engine::ListenerToken _tickToken = 0;  // 0: not subscribed
};

}  // namespace kelvorn
