/*
 * Builds the three tables that lead from an animal to its localization keys. Each table is a local
 * static, made on the first call and shared by reference afterwards, so a lookup builds nothing
 * anew. AnimalExtension searches them with Find and turns a missing row into an empty optional. A
 * new animal needs a row in each table that should know it, since nothing here is derived from the
 * enumeration.
 */
#include "game/animals/AnimalTerm.h"

namespace kelvorn {

// Seal leads to "SEAL". BlueWhaleWithMom has no row, so the animal screen sets an empty name term
// for it.
const AnimalTerm::Table& AnimalTerm::AnimalToNameMapper() {
  // Initialising a local static is thread-safe in C++, so two first calls at once still build one
  // table. The rows hold views of string literals, which outlive the table.
  static const Table table = {
      {Animal::BlueWhale, BlueWhaleName},
      {Animal::Seagull, SeagullName},
      {Animal::Seal, SealName},
      {Animal::SeaUrchin, SeaUrchinName},
      {Animal::Penguin, PenguinName},
      {Animal::EmperorAngelfish, EmperorAngelfishName},
      {Animal::KillerWhale, KillerWhaleName},
      {Animal::GreatWhiteShark, GreatWhiteSharkName},
      {Animal::ButterflyFish, ButterflyFishName},
      {Animal::Octopus, OctopusName},
      {Animal::Marlin, MarlinName},
      {Animal::Walrus, WalrusName},
      {Animal::YellowBoxfish, YellowBoxfishName},
      {Animal::Jellyfish, JellyfishName},
      {Animal::Manta, MantaName},
      {Animal::Barracuda, BarracudaName},
      {Animal::Crab, CrabName},
      {Animal::MoorishIdol, MoorishIdolName},
      {Animal::Dolphin, DolphinName},
      {Animal::Pterois, PteroisName},
      {Animal::NurseShark, NurseSharkName},
      {Animal::GreenSeaTurtle, GreenSeaTurtleName},
      {Animal::Clownfish, ClownfishName},
      {Animal::Anoplogaster, AnoplogasterName},
      {Animal::YellowfinTuna, YellowfinTunaName},
      {Animal::Seahorse, SeahorseName},
  };
  return table;
}

// Leaving out a row has a visible effect: the lookup gives nullopt, and AnimalScreenController
// then hides the information card instead of showing it empty. BlueWhaleWithMom takes this path.
const AnimalTerm::Table& AnimalTerm::AnimalToInfoMapper() {
  static const Table table = {
      {Animal::BlueWhale, BlueWhaleInfo},
      {Animal::Seagull, SeagullInfo},
      {Animal::Seal, SealInfo},
      {Animal::SeaUrchin, SeaUrchinInfo},
      {Animal::Penguin, PenguinInfo},
      {Animal::EmperorAngelfish, EmperorAngelfishInfo},
      {Animal::KillerWhale, KillerWhaleInfo},
      {Animal::GreatWhiteShark, GreatWhiteSharkInfo},
      {Animal::ButterflyFish, ButterflyFishInfo},
      {Animal::Octopus, OctopusInfo},
      {Animal::Marlin, MarlinInfo},
      {Animal::Walrus, WalrusInfo},
      {Animal::YellowBoxfish, YellowBoxfishInfo},
      {Animal::Jellyfish, JellyfishInfo},
      {Animal::Manta, MantaInfo},
      {Animal::Barracuda, BarracudaInfo},
      {Animal::Crab, CrabInfo},
      {Animal::MoorishIdol, MoorishIdolInfo},
      {Animal::Dolphin, DolphinInfo},
      {Animal::Pterois, PteroisInfo},
      {Animal::NurseShark, NurseSharkInfo},
      {Animal::GreenSeaTurtle, GreenSeaTurtleInfo},
      {Animal::Clownfish, ClownfishInfo},
      {Animal::Anoplogaster, AnoplogasterInfo},
      {Animal::YellowfinTuna, YellowfinTunaInfo},
      {Animal::Seahorse, SeahorseInfo},
  };
  return table;
}

// One row longer than the other two tables, because the end animal has a line to say when met
// although it has no name or information term. None is absent here as well.
const AnimalTerm::Table& AnimalTerm::AnimalToCollectTermMapper() {
  static const Table table = {
      {Animal::BlueWhale, CollectBlueWhale},
      {Animal::Seagull, CollectSeagull},
      {Animal::Seal, CollectSeal},
      {Animal::SeaUrchin, CollectSeaUrchin},
      {Animal::Penguin, CollectPenguin},
      {Animal::EmperorAngelfish, CollectEmperorAngelfish},
      {Animal::KillerWhale, CollectKillerWhale},
      {Animal::GreatWhiteShark, CollectGreatWhiteShark},
      {Animal::ButterflyFish, CollectButterflyFish},
      {Animal::Octopus, CollectOctopus},
      {Animal::Marlin, CollectMarlin},
      {Animal::Walrus, CollectWalrus},
      {Animal::YellowBoxfish, CollectYellowBoxfish},
      {Animal::Jellyfish, CollectJellyfish},
      {Animal::Manta, CollectManta},
      {Animal::Barracuda, CollectBarracuda},
      {Animal::Crab, CollectCrab},
      {Animal::MoorishIdol, CollectMoorishIdol},
      {Animal::Dolphin, CollectDolphin},
      {Animal::Pterois, CollectPterois},
      {Animal::NurseShark, CollectNurseShark},
      {Animal::GreenSeaTurtle, CollectGreenSeaTurtle},
      {Animal::Clownfish, CollectClownfish},
      {Animal::Anoplogaster, CollectAnoplogaster},
      {Animal::YellowfinTuna, CollectYellowfinTuna},
      {Animal::Seahorse, CollectSeahorse},
      {Animal::BlueWhaleWithMom, CollectBlueWhaleWithMom},
  };
  return table;
}

}  // namespace kelvorn
