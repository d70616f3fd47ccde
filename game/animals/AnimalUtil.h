#pragma once
// The two animal lists the tallies count: the collection and the rescues.

#include <vector>

#include "game/animals/Animal.h"

namespace kelvorn {

struct AnimalUtil {
  AnimalUtil() = delete;

  // BlueWhale through Seahorse in value order (26); the score and the
  // "collected" count count the members with a collected mark.
  static const std::vector<Animal>& CollectableAnimals();

  // The 15 animals that need rescuing, in play order; the "saved" count.
  static const std::vector<Animal>& AnimalsToRescue();
};

}  // namespace kelvorn
