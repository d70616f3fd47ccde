#pragma once
// The animals of the game. The identifier text of each value is stored data:
// it keys the collected marks and names pictures and templates.

#include <array>
#include <cstdint>
#include <string>

namespace kelvorn {

enum class Animal : std::int32_t {
  None = 0,
  BlueWhale = 1,
  Seagull = 2,
  Seal = 3,
  SeaUrchin = 4,
  Penguin = 5,
  EmperorAngelfish = 6,
  KillerWhale = 7,
  GreatWhiteShark = 8,
  ButterflyFish = 9,
  Octopus = 10,
  Marlin = 11,
  Walrus = 12,
  YellowBoxfish = 13,
  Jellyfish = 14,
  Manta = 15,
  Barracuda = 16,
  Crab = 17,
  MoorishIdol = 18,
  Dolphin = 19,
  Pterois = 20,
  NurseShark = 21,
  GreenSeaTurtle = 22,
  Clownfish = 23,
  Anoplogaster = 24,
  YellowfinTuna = 25,
  Seahorse = 26,
  BlueWhaleWithMom = 27,
};

// Every value of the enumeration in value order, None included.
inline constexpr std::array<Animal, 28> AllAnimals = [] {
  std::array<Animal, 28> all{};
  for (int i = 0; i < 28; ++i) all[static_cast<std::size_t>(i)] = static_cast<Animal>(i);
  return all;
}();

// The identifier ("GreatWhiteShark"); a value outside the enumeration gives
// its decimal text.
std::string ToString(Animal animal);

}  // namespace kelvorn
