/*
 * Measures play as the difference between two wall-clock instants kept as text in the preference
 * store. StartTimer and StopTimer write them, GetCurrentPlayTimeInMs reads them back on each call,
 * and a routine hands that figure to TimerTick's listeners about once a second. StartTimer leaves
 * an old finish entry in place, so a new game needs ResetTimer first; otherwise its time is
 * measured up to the old finish.
 */
#include "game/progress/PlayTimeManager.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/prefs/PreferenceStore.h"
#include "game/progress/PrefsKey.h"
#include "platform/os/WallClock.h"

namespace kelvorn {
namespace {

void WriteNow(engine::PreferenceStore& prefs, std::string_view key) {
  prefs.SetString(key, std::to_string(platform::os::Clock().NowMs()));
  prefs.Save();
}

}  // namespace

/* TIMER */

void PlayTimeManager::StartTimer() {
  WriteNow(runtime().prefs(), PrefsKey::GAME_START_TIMESTAMP);
  StartUpdateTimer();
}

void PlayTimeManager::StopTimer() {
  WriteNow(runtime().prefs(), PrefsKey::GAME_FINISH_TIMESTAMP);
  StopUpdateTimer();
}

void PlayTimeManager::ResetTimer() {
  auto& prefs = engine::Runtime::Current().prefs();
  prefs.DeleteKey(PrefsKey::GAME_START_TIMESTAMP);
  prefs.DeleteKey(PrefsKey::GAME_FINISH_TIMESTAMP);
  prefs.Save();
}

/* READING THE STORED INSTANTS */

std::int64_t PlayTimeManager::ReadTimestamp(std::string_view key) const {
  // Only whole decimal text counts: an entry that reads as 0 would silently
  // turn into a 55-year game.
  const std::string text = runtime().prefs().GetString(key);
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so ptr must also reach the end: "12x"
  // yields 12 and is still refused. A leading minus sign is accepted.
  if (text.empty() || ec != std::errc() || ptr != end)
    throw std::invalid_argument("The timestamp \"" + text + "\" under " + std::string(key) +
                                " is not a decimal number of milliseconds");
  return value;
}

std::int64_t PlayTimeManager::GetCurrentPlayTimeInMs() const {
  auto& prefs = runtime().prefs();
  if (!prefs.HasKey(PrefsKey::GAME_START_TIMESTAMP)) return 0;
  const std::int64_t start = ReadTimestamp(PrefsKey::GAME_START_TIMESTAMP);
  const std::int64_t end = prefs.HasKey(PrefsKey::GAME_FINISH_TIMESTAMP)
                               ? ReadTimestamp(PrefsKey::GAME_FINISH_TIMESTAMP)
                               : platform::os::Clock().NowMs();
  std::int64_t played = 0;
  // A clock set back between the two instants gives a negative result, which is passed on as it
  // is; only a difference too large for 64 bits is pinned to the limit on its side.
  if (__builtin_sub_overflow(end, start, &played))  // only absurd stored values get here
    played = end < start ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  return played;
}

std::chrono::system_clock::time_point PlayTimeManager::StartTime() const {
  return UnixTimeStampToDateTime(ReadTimestamp(PrefsKey::GAME_START_TIMESTAMP));
}

std::chrono::system_clock::time_point PlayTimeManager::EndTime() const {
  return UnixTimeStampToDateTime(ReadTimestamp(PrefsKey::GAME_FINISH_TIMESTAMP));
}

std::chrono::system_clock::time_point PlayTimeManager::UnixTimeStampToDateTime(std::int64_t unixTimeMs) {
  using Clock = std::chrono::system_clock;
  using Ms = std::chrono::milliseconds;
  // The clock's ticks are finer than milliseconds; converting an instant it
  // cannot hold would overflow.
  constexpr auto maxMs = std::chrono::duration_cast<Ms>(Clock::duration::max()).count();
  constexpr auto minMs = std::chrono::duration_cast<Ms>(Clock::duration::min()).count();
  // duration_cast truncates toward zero, so both limits lie within the clock's range and the
  // conversion below cannot overflow. With 64-bit nanosecond ticks the upper limit is
  // 9223372036854 ms.
  if (unixTimeMs > maxMs || unixTimeMs < minMs)
    throw std::invalid_argument("The timestamp " + std::to_string(unixTimeMs) + " is out of range");
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(Ms(unixTimeMs)));
}

/* TICKS */

void PlayTimeManager::OnEnable() {
  auto& prefs = runtime().prefs();
  // A game left running when the app closed goes on ticking from its stored start.
  if (prefs.HasKey(PrefsKey::GAME_START_TIMESTAMP) && !prefs.HasKey(PrefsKey::GAME_FINISH_TIMESTAMP))
    StartUpdateTimer();
}

void PlayTimeManager::OnDisable() { StopUpdateTimer(); }

void PlayTimeManager::StartUpdateTimer() {
  // Any routine still running is stopped first, so a second start cannot leave two of them raising
  // ticks.
  StopUpdateTimer();
  _updateTimer = StartRoutine(UpdateTimer());
}

void PlayTimeManager::StopUpdateTimer() { StopRoutine(_updateTimer); }

engine::Routine PlayTimeManager::UpdateTimer() {
  for (;;) {
    if (TimerTick.HasListeners()) TimerTick.Invoke(GetCurrentPlayTimeInMs());
    // Each pass works the time out afresh from the stored instants, so a late wake-up delays one
    // tick but adds no drift.
    co_await engine::WaitRealSeconds{1};
  }
}

}  // namespace kelvorn
