/*
 * Supplies two fixed animal lists, each built on first use and then shared by reference.
 */
#include "game/animals/AnimalUtil.h"

namespace kelvorn {

const std::vector<Animal>& AnimalUtil::CollectableAnimals() {
  static const std::vector<Animal> animals = [] {
    std::vector<Animal> list;
    // Counts from 1 to 26, so the enumeration must stay without gaps in this range;
    // BlueWhaleWithMom, 27, falls outside.
    for (auto v = static_cast<std::int32_t>(Animal::BlueWhale);
         v <= static_cast<std::int32_t>(Animal::Seahorse); ++v)
      list.push_back(static_cast<Animal>(v));
    return list;
  }();
  return animals;
}

const std::vector<Animal>& AnimalUtil::AnimalsToRescue() {
  // Written out by hand, so a new enumerator does not join by itself.
  static const std::vector<Animal> animals = {
      Animal::Seal,          Animal::Penguin,        Animal::KillerWhale,
      Animal::GreatWhiteShark, Animal::ButterflyFish, Animal::Octopus,
      Animal::Marlin,        Animal::YellowBoxfish,  Animal::Manta,
      Animal::Crab,          Animal::Dolphin,        Animal::Pterois,
      Animal::GreenSeaTurtle, Animal::Anoplogaster,  Animal::Seahorse,
  };
  return animals;
}

}  // namespace kelvorn
