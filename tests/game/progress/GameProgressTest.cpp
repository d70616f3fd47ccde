/*
 * Checks how the state of a game is read from the stored preferences and how it is wiped for a new
 * one. An animal counts as collected when an entry under its name exists, and the value of that
 * entry tells where it was taken. The first tests fill a store directly and question the static
 * GameProgress functions. The later ones seed the disk map first, then boot a world with the score
 * and timer managers, because a reset also has to bring those back to nothing.
 */
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "game/progress/GameProgress.h"
#include "tests/game/progress/ProgressWorld.h"

namespace kelvorn::testing {
namespace {

using Mark = std::pair<Animal, const char*>;  // animal, stored value

// An empty value still creates an entry, which is how an animal taken on the 2D screen is written.
// Leaving the animal out of the list is what stands for not collected.
engine::PreferenceStore StoreWith(const std::vector<Mark>& marks) {
  engine::PreferenceStore prefs;
  for (const auto& [animal, value] : marks) prefs.SetString(ToString(animal), value);
  return prefs;
}

TEST(GameState, ToStringGivesTheIdentifier) {
  EXPECT_EQ(ToString(GameState::None), "None");
  EXPECT_EQ(ToString(GameState::ReadyToStart), "ReadyToStart");
  EXPECT_EQ(ToString(GameState::InProgress), "InProgress");
  EXPECT_EQ(ToString(GameState::Finished), "Finished");
  // A value outside the enumeration comes out as its number instead of failing.
  EXPECT_EQ(ToString(static_cast<GameState>(7)), "7");
}

// The state depends on two entries. Without the blue whale the game is ready to start, whatever
// else is marked; with it the game is in progress, and with the whale and its mother it is
// finished. Where each was taken makes no difference.
TEST(GameState, DerivedFromTheStartAndEndMarks) {
  struct Case {
    const char* what;
    std::vector<Mark> marks;
    GameState expected;
  } cases[] = {
      {"fresh install", {}, GameState::ReadyToStart},
      {"end animal without the start animal", {{Animal::BlueWhaleWithMom, "Labyrinth"}}, GameState::ReadyToStart},
      {"other animals without the start animal", {{Animal::Seal, "Home"}}, GameState::ReadyToStart},
      {"start animal taken", {{Animal::BlueWhale, "Home"}}, GameState::InProgress},
      {"start animal taken in 2D", {{Animal::BlueWhale, ""}}, GameState::InProgress},
      {"start and others", {{Animal::BlueWhale, "Home"}, {Animal::Crab, ""}}, GameState::InProgress},
      {"start and end", {{Animal::BlueWhale, "Home"}, {Animal::BlueWhaleWithMom, "Home"}}, GameState::Finished},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GameProgress::DeriveGameState(StoreWith(c.marks)), c.expected);
  }

  // The timestamps take no part: after the start code and before the start
  // animal is taken the game is still ready to start.
  auto prefs = StoreWith({});
  prefs.SetString(PrefsKey::GAME_START_TIMESTAMP, "1750000000000");
  prefs.SetString(PrefsKey::GAME_FINISH_TIMESTAMP, "1750000100000");
  EXPECT_EQ(GameProgress::DeriveGameState(prefs), GameState::ReadyToStart);
}

// The two answers are independent. The first looks for the value Home among the collectable
// animals, the second asks whether the end animal was taken in the labyrinth, so a finish in the
// maze after one animal at home gives false and true.
TEST(GameProgressMarks, LocationChecks) {
  struct Case {
    const char* what;
    std::vector<Mark> marks;
    bool noneAtHome;
    bool finishedInMaze;
  } cases[] = {
      {"no marks", {}, true, false},
      {"taken in 2D is not taken at home", {{Animal::Seal, ""}, {Animal::BlueWhale, ""}}, true, false},
      {"one animal at home", {{Animal::BlueWhale, "Labyrinth"}, {Animal::Seahorse, "Home"}}, false, false},
      {"the whole maze game", {{Animal::BlueWhale, "Labyrinth"}, {Animal::BlueWhaleWithMom, "Labyrinth"}}, true, true},
      {"maze finish after a home animal", {{Animal::Crab, "Home"}, {Animal::BlueWhaleWithMom, "Labyrinth"}}, false, true},
      // The end animal is not one of the collectable animals.
      {"finished at home", {{Animal::BlueWhaleWithMom, "Home"}}, true, false},
      {"end animal taken in 2D", {{Animal::BlueWhaleWithMom, ""}}, true, false},
      {"values are case-sensitive", {{Animal::Seal, "home"}, {Animal::BlueWhaleWithMom, "labyrinth"}}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto prefs = StoreWith(c.marks);
    EXPECT_EQ(GameProgress::NoneTakenAtHome(prefs), c.noneAtHome);
    EXPECT_EQ(GameProgress::FinishedInMaze(prefs), c.finishedInMaze);
  }
}

TEST(GameProgressMarks, MarkCollectedStoresTheLocationAndSaves) {
  // The map is shared with the backend, so the test can see what was really saved and not just
  // what the store holds in memory.
  auto disk = std::make_shared<engine::PrefMap>();
  engine::PreferenceStore prefs(std::make_unique<engine::MemoryPrefsBackend>(disk));
  GameProgress::MarkCollected(prefs, Animal::Seal, QrCodeLocation::Home);
  GameProgress::MarkCollected(prefs, Animal::Crab, QrCodeLocation::Labyrinth);
  GameProgress::MarkCollected(prefs, Animal::Manta, QrCodeLocation::None);  // 2D screen
  EXPECT_EQ(*disk, (engine::PrefMap{{"Seal", std::string("Home")},
                                    {"Crab", std::string("Labyrinth")},
                                    {"Manta", std::string()}}));
  EXPECT_TRUE(GameProgress::IsCollected(prefs, Animal::Manta)) << "an empty value still counts";
  EXPECT_FALSE(GameProgress::IsCollected(prefs, Animal::Octopus));

  EXPECT_THROW(GameProgress::MarkCollected(prefs, Animal::None, QrCodeLocation::Home), std::out_of_range);
  EXPECT_THROW(GameProgress::MarkCollected(prefs, static_cast<Animal>(99), QrCodeLocation::Home),
               std::out_of_range);
  EXPECT_THROW(GameProgress::MarkCollected(prefs, Animal::Seal, static_cast<QrCodeLocation>(5)),
               std::out_of_range);
  EXPECT_EQ(disk->size(), 3u) << "a refused mark writes nothing";
  // Seal already had a valid mark when the bad location was refused, and that earlier value must
  // survive the attempt.
  EXPECT_EQ(prefs.GetString("Seal"), "Home");
}

using NewGame = ProgressWorld;

TEST_F(NewGame, ResetWipesTheGameAndKeepsEverythingElse) {
  // A finished maze game of five minutes whose score was sent.
  (*disk)[std::string(PrefsKey::GAME_START_TIMESTAMP)] = std::to_string(kNoon - 5 * kMinute);
  (*disk)[std::string(PrefsKey::GAME_FINISH_TIMESTAMP)] = std::to_string(kNoon);
  (*disk)[std::string(PrefsKey::SENT_SCORE_KEY)] = std::string();
  for (Animal a : AllAnimals) SeedMark(a);  // "None" too, as an old build might have left it
  (*disk)[std::string(PrefsKey::INFO_VIEWED)] = std::int32_t{1};
  (*disk)[std::string(PrefsKey::AUTO_PLAY)] = std::int32_t{1};
  (*disk)[std::string(PrefsKey::SCREEN)] = std::string(Appstrings::SCORE);
  (*disk)[std::string(PrefsKey::CURRENT_QR)] = std::int32_t{0};
  (*disk)["onBoarding"] = std::string("dontShow");
  (*disk)["LockedPipesCounter"] = std::int32_t{2};
  (*disk)["CrabTapCount"] = std::int32_t{4};
  // The keys are listed in byte order, capitals before small letters, to match the order in which
  // the map and the store give them. That is why onBoarding comes last.
  const auto survivors = std::vector<std::string>{"AUTO_PLAY", "CrabTapCount", "CurrentQR",
                                                  "INFO_VIEWED", "LockedPipesCounter", "Screen", "onBoarding"};
  Boot();
  ASSERT_EQ(GameProgress::DeriveGameState(prefs()), GameState::Finished);
  // Base 150, less 5 for five minutes played, plus 10 for each of 26 animals, makes 405.
  ASSERT_EQ(score().GetCurrentScore(), 150 - 5 + 10 * 26);
  // Drops the scores reported while booting, so that what follows comes from the reset alone.
  scores.clear();

  GameProgress::ResetForNewGame();

  // The recount ran after the marks went and before the timer reset.
  EXPECT_EQ(scores, (std::vector<std::int32_t>{145}));
  std::vector<std::string> left;
  for (const auto& [key, value] : *disk) left.push_back(key);
  EXPECT_EQ(left, survivors) << "what is saved on disk";
  EXPECT_EQ(prefs().Keys(), survivors) << "what the store holds";
  // Checks a value as well, since the comparisons above cover the keys alone.
  EXPECT_EQ(prefs().GetInt("LockedPipesCounter"), 2);
  EXPECT_EQ(GameProgress::DeriveGameState(prefs()), GameState::ReadyToStart);
  EXPECT_EQ(timer().GetCurrentPlayTimeInMs(), 0);
  // Without a start entry the score is 0 and not the base of 150, as no game is running.
  EXPECT_EQ(score().GetCurrentScore(), 0);
  EXPECT_FALSE(ScoreManager::HasScoreBeenSent());

  // The scan screen then starts the timer: a new game from scratch.
  timer().StartTimer();
  clock->AdvanceMs(kMinute);
  // One minute played and no animals: 150 less 1. Anything left over from the old game would
  // change this number.
  EXPECT_EQ(score().GetCurrentScore(), 149);
}

TEST_F(NewGame, ResetClearsTheStoreEvenWithoutTheManagers) {
  // Has to be set before Boot, which is where the world is put together.
  withManagers = false;
  SeedRunningGame(kMinute);
  (*disk)[std::string(PrefsKey::GAME_FINISH_TIMESTAMP)] = std::to_string(kNoon);
  (*disk)[std::string(PrefsKey::SENT_SCORE_KEY)] = std::string();
  SeedMark(Animal::BlueWhale);
  (*disk)[std::string(PrefsKey::INFO_VIEWED)] = std::int32_t{1};
  Boot();
  // Starts after Boot, so the expected error belongs to the reset and not to the start-up.
  engine::LogCapture log;
  GameProgress::ResetForNewGame();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "An instance of kelvorn::ScoreManager is needed in the scene, but there is none."));
  // The missing managers are reported but do not cut the reset short: the timestamps, the sent
  // mark and the whale are gone from disk, and the unrelated entry stays.
  EXPECT_EQ(*disk, (engine::PrefMap{{"INFO_VIEWED", std::int32_t{1}}}));
}

}  // namespace
}  // namespace kelvorn::testing
