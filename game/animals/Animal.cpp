/*
 * Turns an animal into its identifier text by using its number as an index into a fixed table.
 */
#include "game/animals/Animal.h"

namespace kelvorn {

std::string ToString(Animal animal) {
  // The order must follow the enumeration: Seal is 3 and names[3] is "Seal".
  static const std::array<const char*, 28> names = {
      "None",        "BlueWhale",     "Seagull",        "Seal",          "SeaUrchin",
      "Penguin",     "EmperorAngelfish", "KillerWhale", "GreatWhiteShark", "ButterflyFish",
      "Octopus",     "Marlin",        "Walrus",         "YellowBoxfish", "Jellyfish",
      "Manta",       "Barracuda",     "Crab",           "MoorishIdol",   "Dolphin",
      "Pterois",     "NurseShark",    "GreenSeaTurtle", "Clownfish",     "Anoplogaster",
      "YellowfinTuna", "Seahorse",    "BlueWhaleWithMom"};
  auto v = static_cast<std::int32_t>(animal);
  // The range test comes before the index cast, so 28 gives "28".
  if (v < 0 || v >= static_cast<std::int32_t>(names.size())) return std::to_string(v);
  return names[static_cast<std::size_t>(v)];
}

}  // namespace kelvorn
