/*
 * Checks the play timer: what it stores, when it ticks and how it comes through restarts. The
 * start and finish instants are kept as preference entries, and the play time is worked out from
 * them and the clock, so time spent with the app closed counts too. Two kinds of time are driven
 * separately: AdvanceMs moves the clock that timestamps are taken from, while RunFor lets the
 * runtime run so that the tick routine can fire. Ticks are collected in a list, which many tests
 * clear just before the step they want to observe.
 */
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "support/BrowserBuild.h"
#include "engine/core/Log.h"
#include "tests/game/progress/ProgressWorld.h"

namespace kelvorn::testing {
namespace {

using PlayTimer = ProgressWorld;

// A fresh folder for a preference file, removed afterwards.
class TempDir {
 public:
  // The process tag and a random number keep test runs that go on at the same time out of each
  // other's folders.
  TempDir()
      : _path(std::filesystem::temp_directory_path() /
              ("kelvorn-progress-" + kelvorn::test::ProcessTag() + "-" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(_path);
  }
  ~TempDir() {
    // The overload with an error code does not report a failed removal by throwing, which would
    // end the program if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  std::filesystem::path operator/(const char* name) const { return _path / name; }

 private:
  std::filesystem::path _path;
};

TEST_F(PlayTimer, AGameSurvivesARestartAndTheTimeClosedCounts) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite";
  // Each Boot calls this and opens the same file again, so whatever the second session knows must
  // have been saved by the first. The path is captured by value and does not depend on the local
  // variable.
  backend = [file] { return std::make_unique<engine::SqlitePrefsBackend>(file); };

  Boot();
  EXPECT_TRUE(ticks.empty()) << "no game yet, so no ticks";
  timer().StartTimer();
  ASSERT_EQ(ticks, (std::vector<std::int64_t>{0})) << "the first tick comes at once";
  clock->AdvanceMs(2'000);
  ASSERT_TRUE(NextTick());
  EXPECT_EQ(ticks.back(), 2'000);
  Shutdown();

  clock->AdvanceMs(10 * kMinute);  // the app stays closed for ten minutes
  ticks.clear();
  Boot();
  ASSERT_FALSE(ticks.empty()) << "the ticks resume when the manager becomes active";
  // The 2 seconds played before closing and the 10 minutes closed add up to 602,000 ms.
  EXPECT_EQ(ticks.front(), 10 * kMinute + 2'000);
  EXPECT_GE(ticks.front(), 10 * kMinute);
  // The 2 seconds beyond the tenth minute cost nothing: whole minutes are what is taken off.
  EXPECT_EQ(score().GetCurrentScore(), ScoreManager::BaseScore - 10);

  // Arriving at the end animal freezes the time, and it stays frozen across
  // a further restart.
  clock->AdvanceMs(kMinute);
  timer().StopTimer();
  const auto frozen = timer().GetCurrentPlayTimeInMs();
  // One more minute before the stop makes 662,000 ms. From here on the finish entry, not the
  // clock, ends the interval, so the 30 minutes added below must not show.
  EXPECT_EQ(frozen, 11 * kMinute + 2'000);
  ticks.clear();
  clock->AdvanceMs(30 * kMinute);
  rt->RunFor(3);
  EXPECT_TRUE(ticks.empty()) << "no ticks after StopTimer";
  EXPECT_FALSE(timer().IsTicking());
  EXPECT_EQ(timer().GetCurrentPlayTimeInMs(), frozen);
  Shutdown();

  Boot();
  rt->RunFor(2);
  EXPECT_TRUE(ticks.empty()) << "a finished game does not tick after a restart";
  EXPECT_EQ(timer().GetCurrentPlayTimeInMs(), frozen);
}

TEST_F(PlayTimer, ASecondStartRestartsFromZeroWithOneTickRoutine) {
  Boot();
  timer().StartTimer();
  clock->AdvanceMs(5 * kMinute);
  EXPECT_EQ(timer().GetCurrentPlayTimeInMs(), 5 * kMinute);
  ticks.clear();
  timer().StartTimer();
  EXPECT_EQ(timer().GetCurrentPlayTimeInMs(), 0);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{0}));
  // Ticks fall at 0, 1, 2 and 3 seconds, which makes four with the one already received. A
  // surviving first routine would add its own. Ending on the half second keeps the count away from
  // a tick boundary.
  rt->RunFor(3.5);
  EXPECT_EQ(ticks.size(), 4u) << "the old routine stopped: ticks do not double";
}

TEST_F(PlayTimer, NoStartEntryMeansNoTicksAndNoTime) {
  SeedMark(Animal::Seal);  // marks alone do not make a running game
  Boot();
  EXPECT_FALSE(timer().IsTicking());
  rt->RunFor(3);
  EXPECT_TRUE(ticks.empty());
  EXPECT_EQ(timer().GetCurrentPlayTimeInMs(), 0);
}

TEST_F(PlayTimer, TicksComeOncePerRealSecondEvenWhenTimeIsFrozen) {
  for (double scale : {1.0, 0.0}) {
    SCOPED_TRACE("timeScale " + std::to_string(scale));
    ticks.clear();
    // A start entry left from the first round would make the ticks resume during Boot, before
    // StartTimer is called, and spoil the count.
    disk->clear();  // a new game each round
    Boot();
    rt->SetTimeScale(scale);
    timer().StartTimer();
    // The ticks come at 0, 1, 2, 3, 4 and 5 seconds. At time scale 0 the same count shows that the
    // routine waits in real time.
    rt->RunFor(5.5);
    EXPECT_EQ(ticks.size(), 6u) << "one at once, then one per real second";
    if (scale == 0.0) {
      EXPECT_EQ(rt->time().time, 0.0) << "scaled time really stood still";
    }
    Shutdown();
  }
}

TEST_F(PlayTimer, TicksStopWhileTheManagerIsInactive) {
  SeedRunningGame(kMinute);
  Boot();
  ASSERT_TRUE(timer().IsTicking());
  timer().object().SetActive(false);
  EXPECT_FALSE(timer().IsTicking());
  ticks.clear();
  rt->RunFor(2);
  EXPECT_TRUE(ticks.empty());
  timer().object().SetActive(true);
  // Exactly one tick: the routine starts again with its immediate tick and does not wait out a
  // second first.
  EXPECT_EQ(ticks.size(), 1u) << "becoming active again resumes at once";
}

TEST_F(PlayTimer, KeepsTickingAcrossASceneThatBringsItsOwnManagers) {
  Boot();
  // The scene holds a second copy of both managers, as happens when a game scene can also be
  // opened on its own.
  rt->RegisterScene("chryste_panie", [](engine::Runtime& r, engine::Scene&) {
    r.CreateObject("PlayTimeManager").AddComponent<PlayTimeManager>();
    r.CreateObject("ScoreManager").AddComponent<ScoreManager>();
  });
  auto* first = &timer();
  timer().StartTimer();
  // Taken before the scene loads, so a listener added by the second score manager would show as a
  // higher count.
  const auto listening = timer().TimerTick.ListenerCount();
  rt->LoadSceneAsync("chryste_panie");
  // Gives the load time to finish and leaves the routine half a second into its interval. The next
  // 3 seconds then hold exactly three ticks, where two routines would give more.
  rt->RunFor(0.5);
  ASSERT_EQ(PlayTimeManager::Instance(), first) << "the copies destroyed themselves";
  EXPECT_EQ(rt->FindObjectsOfType<PlayTimeManager>().size(), 1u);
  EXPECT_EQ(timer().TimerTick.ListenerCount(), listening) << "no second score manager listens";
  ticks.clear();
  rt->RunFor(3);
  EXPECT_EQ(ticks.size(), 3u) << "one routine, still running";
}

TEST_F(PlayTimer, ResetDeletesBothEntriesAndSaves) {
  Boot();
  timer().StartTimer();
  timer().StopTimer();
  ASSERT_TRUE(OnDisk(PrefsKey::GAME_START_TIMESTAMP));
  ASSERT_TRUE(OnDisk(PrefsKey::GAME_FINISH_TIMESTAMP));
  PlayTimeManager::ResetTimer();
  EXPECT_FALSE(OnDisk(PrefsKey::GAME_START_TIMESTAMP));
  EXPECT_FALSE(OnDisk(PrefsKey::GAME_FINISH_TIMESTAMP));
  EXPECT_EQ(timer().GetCurrentPlayTimeInMs(), 0);
}

TEST_F(PlayTimer, ResetLeavesARunningTickAlone) {
  Boot();
  timer().StartTimer();
  // A static call that removes the stored entries without stopping the routine. A caller who wants
  // the ticks to end has to see to that separately.
  PlayTimeManager::ResetTimer();
  EXPECT_TRUE(timer().IsTicking());
  clock->AdvanceMs(kMinute);
  ASSERT_TRUE(NextTick());
  EXPECT_EQ(ticks.back(), 0) << "with no start entry the play time reads 0";
}

TEST_F(PlayTimer, StartsAndStopsAreStoredAsDecimalMillisecondsAndSaved) {
  Boot();
  timer().StartTimer();
  EXPECT_EQ(disk->at(std::string(PrefsKey::GAME_START_TIMESTAMP)), engine::PrefValue(std::to_string(kNoon)));
  EXPECT_FALSE(OnDisk(PrefsKey::GAME_FINISH_TIMESTAMP));
  clock->AdvanceMs(90'500);
  timer().StopTimer();
  // The difference of 90,500 ms is stored in full; nothing is rounded to seconds or minutes.
  EXPECT_EQ(disk->at(std::string(PrefsKey::GAME_FINISH_TIMESTAMP)),
            engine::PrefValue(std::to_string(kNoon + 90'500)));

  using namespace std::chrono;
  EXPECT_EQ(duration_cast<milliseconds>(timer().StartTime().time_since_epoch()).count(), kNoon);
  EXPECT_EQ(timer().EndTime() - timer().StartTime(), milliseconds(90'500));
  EXPECT_EQ(PlayTimeManager::UnixTimeStampToDateTime(0), system_clock::time_point{});
}

TEST_F(PlayTimer, MalformedTimestampsAreFormatErrorsNeverZero) {
  // Each is stored as the start entry of a game that looks running.
  for (const char* text : {"", "abc", "12x", " 12", "12 ", "+12", "1.5", "1e3", "0x10",
                           "99999999999999999999"}) {
    SCOPED_TRACE(std::string("start entry \"") + text + "\"");
    (*disk)[std::string(PrefsKey::GAME_START_TIMESTAMP)] = std::string(text);
    // The capture has to exist before Boot, since the managers read the entry and report the fault
    // while starting.
    engine::LogCapture log;
    Boot();  // the managers log the fault and the app goes on
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "is not a decimal number"));
    rt->RunFor(1.5);
    // The text has to be wholly a decimal number, so spaces, a plus sign, a fraction, an exponent
    // and a hex prefix are all refused. The last sample is made of digits alone but has 20 of
    // them, more than a 64-bit integer can hold.
    EXPECT_THROW(timer().GetCurrentPlayTimeInMs(), std::invalid_argument);
    EXPECT_THROW(timer().StartTime(), std::invalid_argument);
    Shutdown();
  }
}

TEST_F(PlayTimer, ATimestampOfTheWrongTypeOrAMissingEndIsAFormatError) {
  (*disk)[std::string(PrefsKey::GAME_START_TIMESTAMP)] = std::int32_t{1234};
  Boot();
  EXPECT_THROW(timer().StartTime(), std::invalid_argument);
  EXPECT_THROW(timer().EndTime(), std::invalid_argument) << "no finish entry";
  // Starting replaces the entry of the wrong type with proper text, so the start can be read
  // again. The finish still throws, because a running game has no such entry.
  timer().StartTimer();
  EXPECT_NO_THROW(timer().StartTime());
  EXPECT_THROW(timer().EndTime(), std::invalid_argument);
}

TEST_F(PlayTimer, InstantsATimePointCannotHoldAreRejected) {
  // A system clock counts in finer steps than milliseconds, so the conversion multiplies the
  // value. At either end of the 64-bit range that would overflow, and it has to be refused
  // beforehand.
  EXPECT_THROW(PlayTimeManager::UnixTimeStampToDateTime(std::numeric_limits<std::int64_t>::max()),
               std::invalid_argument);
  EXPECT_THROW(PlayTimeManager::UnixTimeStampToDateTime(std::numeric_limits<std::int64_t>::min()),
               std::invalid_argument);
  // Negative decimal text is still decimal: a device clock before 1970.
  (*disk)[std::string(PrefsKey::GAME_START_TIMESTAMP)] = std::string("-1000");
  Boot();
  using namespace std::chrono;
  EXPECT_EQ(timer().StartTime().time_since_epoch(), milliseconds(-1000));
}

TEST_F(PlayTimer, AClockSetBackGivesANegativePlayTime) {
  Boot();
  timer().StartTimer();
  clock->AdvanceMs(-5'000);
  // The difference is passed on as it is and not held at zero, so code that uses the play time
  // must be ready for a negative value.
  EXPECT_EQ(timer().GetCurrentPlayTimeInMs(), -5'000);
}

}  // namespace
}  // namespace kelvorn::testing
