#pragma once
// The play timer. It keeps no running clock: the start and finish instants
// are stored as wall-clock timestamps, so a game survives closing the app and
// the time spent closed counts. While a game runs it raises TimerTick about
// once per real second.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "game/screens/Singleton.h"

namespace kelvorn {

class PlayTimeManager : public PersistentSingleton<PlayTimeManager> {
 public:
  engine::Event<std::int64_t> TimerTick;  // play time in ms, at once on start, then each real second

  void StartTimer();  // stores now as the start, saves, (re)starts the ticks from a fresh routine
  void StopTimer();   // stores now as the finish, saves, stops the ticks
  // Deletes both timestamps and saves; the ticks are left alone. Needs no
  // instance, so a new game can always wipe the old timestamps.
  static void ResetTimer();

  // 0 without a start; finish − start once finished; else now − start.
  // Throws std::invalid_argument if a stored timestamp is not decimal text.
  std::int64_t GetCurrentPlayTimeInMs() const;
  // The stored instants (UTC). An absent or malformed entry, or one beyond
  // what a time_point holds, throws std::invalid_argument.
  std::chrono::system_clock::time_point StartTime() const;
  std::chrono::system_clock::time_point EndTime() const;

  // 1970-01-01 00:00 UTC plus unixTimeMs; throws std::invalid_argument when
  // the instant does not fit a system_clock::time_point.
  static std::chrono::system_clock::time_point UnixTimeStampToDateTime(std::int64_t unixTimeMs);

  bool IsTicking() const { return _updateTimer.IsRunning(); }  // the tick routine runs

 protected:
  void OnEnable() override;   // resumes the ticks of a game left running
  void OnDisable() override;  // stops them

 private:
  void StartUpdateTimer();
  void StopUpdateTimer();
  engine::Routine UpdateTimer();
  std::int64_t ReadTimestamp(std::string_view key) const;  // strict decimal parse of the entry

  engine::RoutineHandle _updateTimer;
};

}  // namespace kelvorn
