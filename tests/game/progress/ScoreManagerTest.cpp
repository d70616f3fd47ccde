/*
 * Checks how the score follows from play time and collected animals, both as a plain figure and as
 * announcements. The table test seeds the memory disk, boots, marks animals through the live store
 * and recounts, then restarts to see the same figure come from stored data. The other tests move
 * the fake clock and run frames, so that a timer tick reaches the score manager and its
 * announcements land in the scores vector. Successive boots share that disk, so it has to be
 * cleared between rows.
 */
#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "game/progress/GameProgress.h"
#include "tests/game/progress/ProgressWorld.h"

namespace kelvorn::testing {
namespace {

using Score = ProgressWorld;

struct ScoreCase {
  const char* what;
  std::optional<std::int64_t> playedMs;  // none: no game started
  std::vector<Animal> marks;
  std::int32_t expected;
};

// Has to stand above kScores, whose rows copy it: objects at namespace scope in one file are
// initialised from top to bottom.
const std::vector<Animal> kEverything = [] {
  std::vector<Animal> all;
  for (Animal a : AllAnimals)
    if (a != Animal::None) all.push_back(a);
  return all;
}();

// Rows follow 150 - whole minutes + 10 per counted animal, cut off at 0: 5 min 10 s with three
// animals is 150 - 5 + 30 = 175. In the last row 3,000,000,000,000 ms is 50,000,000 minutes, far
// more than one animal can make up for.
const ScoreCase kScores[] = {
    {"under a minute costs nothing", 59'000, {}, 150},
    {"each whole minute costs a point", 60'000, {}, 149},
    {"61 min 30 s", 61 * kMinute + 30'000, {}, 89},
    {"3 animals after 5 min 10 s", 5 * kMinute + 10'000, {Animal::Seal, Animal::Crab, Animal::Manta}, 175},
    {"200 minutes never go below 0", 200 * kMinute, {}, 0},
    {"the start animal adds 10", 2 * kMinute, {Animal::BlueWhale}, 158},
    {"the end animal adds nothing", 2 * kMinute, {Animal::BlueWhaleWithMom}, 148},
    {"the whole collection", 30 * kMinute, kEverything, 150 - 30 + 10 * 26},
    {"no game: 0 whatever the marks", std::nullopt, kEverything, 0},
    // The millisecond the start code is read: the game has begun.
    {"a game started this very moment", 0, {}, 150},
    // Device clock set back after the start: under a minute, by the rules.
    {"a negative play time", -3 * kMinute, {Animal::BlueWhale}, 160},
    // Months of play: the minutes must not wrap round into a bonus.
    {"beyond 2^31 seconds", 3'000'000'000'000LL, {Animal::BlueWhale}, 0},
};

TEST_F(Score, FiguresFromPlayTimeAndCollectedAnimals) {
  for (const auto& row : kScores) {
    SCOPED_TRACE(row.what);
    disk->clear();
    scores.clear();
    if (row.playedMs) SeedRunningGame(*row.playedMs);
    Boot();
    // These marks arrive after the count made while waking, hence the explicit recount below.
    for (Animal a : row.marks) GameProgress::MarkCollected(prefs(), a, QrCodeLocation::Labyrinth);
    score().UpdateScore();
    EXPECT_EQ(score().GetCurrentScore(), row.expected);
    ASSERT_FALSE(scores.empty());
    EXPECT_EQ(scores.back(), row.expected) << "UpdateScore announces the recount";

    // A restart recounts the stored marks by itself.
    Shutdown();
    // Emptied here so that an entry can only come from the wake-up, which announces even a score
    // of 0.
    scores.clear();
    Boot();
    EXPECT_EQ(score().GetCurrentScore(), row.expected) << "after a restart";
    EXPECT_FALSE(scores.empty()) << "becoming active announces the score";
    Shutdown();
  }
}

// Minutes are rounded down, and a negative time counts as 0 rather than -10, which would add ten
// points.
TEST_F(Score, MinutesRule) {
  EXPECT_EQ(ScoreManager::GetMinutes(0), 0);
  EXPECT_EQ(ScoreManager::GetMinutes(59'999), 0);
  EXPECT_EQ(ScoreManager::GetMinutes(60'000), 1);
  EXPECT_EQ(ScoreManager::GetMinutes(119'999), 1);
  EXPECT_EQ(ScoreManager::GetMinutes(-10 * kMinute), 0);
}

TEST_F(Score, ChangesAreAnnouncedOncePerWholeMinute) {
  Boot();
  timer().StartTimer();
  // Drops whatever the boot and the start announced, so only changes made by ticks are counted.
  scores.clear();
  for (std::int64_t step : {20'000, 20'000, 19'999}) {  // up to 59.999 s
    clock->AdvanceMs(step);
    // The tick has to be seen to arrive; otherwise an empty scores vector would prove nothing.
    ASSERT_TRUE(NextTick());
  }
  EXPECT_TRUE(scores.empty()) << "ticks inside the first minute change nothing";
  clock->AdvanceMs(1);
  ASSERT_TRUE(NextTick());
  EXPECT_EQ(scores, (std::vector<std::int32_t>{149}));
  clock->AdvanceMs(30'000);
  ASSERT_TRUE(NextTick());
  EXPECT_EQ(scores.size(), 1u) << "still the second minute";
  clock->AdvanceMs(2 * kMinute);  // a jump over a minute still gives one change
  ASSERT_TRUE(NextTick());
  EXPECT_EQ(scores, (std::vector<std::int32_t>{149, 147}));
}

// 150 - 3 + 10 = 157, the end animal adding nothing. If play time still ran, the 120 extra minutes
// would bring it down to 37.
TEST_F(Score, FrozenAfterAFinishedGame) {
  Boot();
  timer().StartTimer();
  GameProgress::MarkCollected(prefs(), Animal::BlueWhale, QrCodeLocation::Home);
  score().UpdateScore();
  clock->AdvanceMs(3 * kMinute);
  GameProgress::MarkCollected(prefs(), Animal::BlueWhaleWithMom, QrCodeLocation::Home);
  timer().StopTimer();
  score().UpdateScore();
  EXPECT_EQ(score().GetCurrentScore(), 157);
  scores.clear();
  clock->AdvanceMs(120 * kMinute);
  rt->RunFor(3);
  EXPECT_EQ(score().GetCurrentScore(), 157);
  EXPECT_TRUE(scores.empty());
}

TEST_F(Score, StopsListeningToTheTimerWhileInactive) {
  SeedRunningGame(0);
  Boot();
  // Compared as a difference, because the world's own recorder listens to the same event.
  const auto listening = timer().TimerTick.ListenerCount();
  score().object().SetActive(false);
  EXPECT_EQ(timer().TimerTick.ListenerCount(), listening - 1);
  scores.clear();
  clock->AdvanceMs(5 * kMinute);
  rt->RunFor(2);
  EXPECT_TRUE(scores.empty());
  score().object().SetActive(true);
  EXPECT_EQ(timer().TimerTick.ListenerCount(), listening) << "subscribed once again, not twice";
  EXPECT_EQ(scores.back(), 145) << "the missed minutes are announced on return";
}

TEST_F(Score, WithoutAPlayTimerTheScoreIsZero) {
  // Must be set before Boot, whose scene builder reads it.
  withManagers = false;
  SeedRunningGame(10 * kMinute);
  Boot();
  engine::LogCapture log;
  auto& only = rt->CreateObject("ScoreOnly").AddComponent<ScoreManager>();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "An instance of kelvorn::PlayTimeManager is needed in the scene, but there is none."));
  EXPECT_EQ(only.GetCurrentScore(), 0);
  EXPECT_NO_THROW(only.UpdateScore());
}

TEST_F(Score, SentFlagFollowsTheGame) {
  Boot();
  EXPECT_FALSE(ScoreManager::HasScoreBeenSent());
  ScoreManager::ScoreSent();
  EXPECT_TRUE(ScoreManager::HasScoreBeenSent());
  ASSERT_TRUE(OnDisk(PrefsKey::SENT_SCORE_KEY)) << "saved at once";
  EXPECT_EQ(disk->at(std::string(PrefsKey::SENT_SCORE_KEY)), engine::PrefValue(std::string()));
  Shutdown();
  Boot();
  EXPECT_TRUE(ScoreManager::HasScoreBeenSent()) << "survives a restart";
  ScoreManager::ResetSentScoreData();
  EXPECT_FALSE(ScoreManager::HasScoreBeenSent());
  EXPECT_FALSE(OnDisk(PrefsKey::SENT_SCORE_KEY));
}

}  // namespace
}  // namespace kelvorn::testing
