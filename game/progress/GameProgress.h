#pragma once
// The game's progress as the collected marks record it: one entry per
// collected animal, keyed by its identifier ("Seal"), holding where it was
// taken ("Home", "Labyrinth", or "" when taken on the 2D screen). Presence
// alone means collected.

#include <string>

#include "game/animals/Animal.h"
#include "game/progress/GameState.h"
#include "game/qr/QrCodeLocation.h"

namespace engine {
class PreferenceStore;
}

namespace kelvorn {

struct GameProgress {
  GameProgress() = delete;

  /* MARKS */
  // Writes the mark of animal and saves. location None stores the empty
  // value (taken on the 2D screen). Animal::None, or a value outside the
  // enumeration, throws std::out_of_range: it never gets a mark.
  static void MarkCollected(engine::PreferenceStore& prefs, Animal animal, QrCodeLocation location);
  static bool IsCollected(const engine::PreferenceStore& prefs, Animal animal);  // the mark is present

  /* STATE */
  // ReadyToStart until the start animal is collected, InProgress until the
  // end animal is, then Finished. The timestamps play no part.
  static GameState DeriveGameState(const engine::PreferenceStore& prefs);

  /* LOCATION CHECKS (score screen) */
  // No collectable animal's mark holds "Home"; empty values are not "Home".
  static bool NoneTakenAtHome(const engine::PreferenceStore& prefs);
  // The end animal's mark is present and holds "Labyrinth".
  static bool FinishedInMaze(const engine::PreferenceStore& prefs);

  /* NEW GAME */
  // Wipes the previous game from the live runtime's store, in this order:
  // every Animal mark (None included) deleted, one save, the score recounted;
  // the play timer reset; the sent flag cleared. Survivors: everything else
  // ("INFO_VIEWED", "AUTO_PLAY", "Screen", "CurrentQR", "onBoarding", the
  // interaction counters). The caller starts the timer afterwards.
  static void ResetForNewGame();
};

}  // namespace kelvorn
