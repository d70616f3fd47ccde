/*
 * Records each collected animal as an entry in the preference store and answers questions about
 * progress and location from those entries. Nothing is cached here, so a mark written by
 * MarkCollected shows in the next query on the same store. ResetForNewGame works on the live
 * runtime's store, while the other methods use the store they are given.
 */
#include "game/progress/GameProgress.h"

#include <stdexcept>

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/animals/AnimalUtil.h"
#include "game/progress/PlayTimeManager.h"
#include "game/progress/ScoreManager.h"

namespace kelvorn {
namespace {

constexpr std::string_view HomeValue = "Home";
constexpr std::string_view LabyrinthValue = "Labyrinth";

}  // namespace

/* MARKS */

void GameProgress::MarkCollected(engine::PreferenceStore& prefs, Animal animal, QrCodeLocation location) {
  const auto v = static_cast<std::int32_t>(animal);
  // The upper bound relies on BlueWhaleWithMom having the highest value in the enumeration; an
  // animal numbered above it would be refused here.
  if (animal == Animal::None || v < 0 || v > static_cast<std::int32_t>(Animal::BlueWhaleWithMom))
    throw std::out_of_range("No collected mark for the animal " + ToString(animal));
  std::string value;
  switch (location) {
    case QrCodeLocation::None: break;  // taken on the 2D screen
    case QrCodeLocation::Home:
    case QrCodeLocation::Labyrinth: value = ToString(location); break;
    default: throw std::out_of_range("Unknown QR code location " + ToString(location));
  }
  prefs.SetString(ToString(animal), value);
  prefs.Save();
}

bool GameProgress::IsCollected(const engine::PreferenceStore& prefs, Animal animal) {
  return prefs.HasKey(ToString(animal));
}

/* STATE */

GameState GameProgress::DeriveGameState(const engine::PreferenceStore& prefs) {
  // The start animal is tested first, so a store that holds only the end animal's mark still gives
  // ReadyToStart.
  if (!IsCollected(prefs, Animal::BlueWhale)) return GameState::ReadyToStart;
  if (!IsCollected(prefs, Animal::BlueWhaleWithMom)) return GameState::InProgress;
  return GameState::Finished;
}

/* LOCATION CHECKS */

bool GameProgress::NoneTakenAtHome(const engine::PreferenceStore& prefs) {
  for (Animal animal : AnimalUtil::CollectableAnimals()) {
    const auto key = ToString(animal);
    if (prefs.HasKey(key) && prefs.GetString(key) == HomeValue) return false;
  }
  return true;
}

bool GameProgress::FinishedInMaze(const engine::PreferenceStore& prefs) {
  const auto key = ToString(Animal::BlueWhaleWithMom);
  return prefs.HasKey(key) && prefs.GetString(key) == LabyrinthValue;
}

/* NEW GAME */

void GameProgress::ResetForNewGame() {
  auto& prefs = engine::Runtime::Current().prefs();
  for (Animal animal : AllAnimals) prefs.DeleteKey(ToString(animal));
  prefs.Save();
  // The recount has to follow the deletions, or the manager would go on counting the old game's
  // animals.
  if (auto* score = ScoreManager::Instance()) score->UpdateScore();
  // Both steps below touch only the store, so they run even when a manager is
  // missing: a new game must never inherit the old timestamps or sent flag.
  PlayTimeManager::ResetTimer();
  ScoreManager::ResetSentScoreData();
}

}  // namespace kelvorn
