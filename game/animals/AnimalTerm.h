/*
 * Names the localization keys of the animals and declares the three tables that pair them with
 * Animal values. The constants hold keys and not the words a player reads; the animal screen gives
 * such a key to a Localizer through SetTerm. AnimalTerm.cpp fills the tables from these constants,
 * and AnimalExtension wraps a search in them into an optional string. The tables do not all cover
 * the same animals, so a caller must be ready for one that has a collect line but no name. A new
 * animal needs its constants here and its rows there.
 */
#pragma once
// The localization terms of the animals: name, information text and the line
// the guide bubble says when the animal is met. Keys of the localization
// service; the texts live in content/l10n/terms.csv.

#include <string_view>

#include "game/animals/Animal.h"
#include "game/animals/OrderedTable.h"

namespace kelvorn {

// Serves as a scope for constants and static functions. Static constexpr members are implicitly
// inline since C++17, so every source file that includes this header shares one definition and no
// .cpp has to repeat it.
struct AnimalTerm {
  // Everything in here is static, so an object would have no use.
  AnimalTerm() = delete;

  /* NAMES */
  static constexpr std::string_view BlueWhaleName = "BLUE_WHALE";
  // A key is the constant's animal in capitals, with an underscore between words: SeaUrchin gives
  // SEA_URCHIN, the single word Seagull gives SEAGULL.
  static constexpr std::string_view SeagullName = "SEAGULL";
  static constexpr std::string_view SealName = "SEAL";
  static constexpr std::string_view SeaUrchinName = "SEA_URCHIN";
  static constexpr std::string_view PenguinName = "PENGUIN";
  static constexpr std::string_view EmperorAngelfishName = "EMPEROR_ANGELFISH";
  static constexpr std::string_view KillerWhaleName = "KILLER_WHALE";
  static constexpr std::string_view GreatWhiteSharkName = "GREAT_WHITE_SHARK";
  static constexpr std::string_view ButterflyFishName = "BUTTERFLY_FISH";
  static constexpr std::string_view OctopusName = "OCTOPUS";
  static constexpr std::string_view MarlinName = "MARLIN";
  static constexpr std::string_view WalrusName = "WALRUS";
  static constexpr std::string_view YellowBoxfishName = "YELLOW_BOXFISH";
  static constexpr std::string_view JellyfishName = "JELLYFISH";
  static constexpr std::string_view MantaName = "MANTA";
  static constexpr std::string_view BarracudaName = "BARRACUDA";
  static constexpr std::string_view CrabName = "CRAB";
  static constexpr std::string_view MoorishIdolName = "MOORISH_IDOL";
  static constexpr std::string_view DolphinName = "DOLPHIN";
  static constexpr std::string_view PteroisName = "PTEROIS";
  static constexpr std::string_view NurseSharkName = "NURSE_SHARK";
  static constexpr std::string_view GreenSeaTurtleName = "GREEN_SEA_TURTLE";
  static constexpr std::string_view ClownfishName = "CLOWNFISH";
  static constexpr std::string_view AnoplogasterName = "ANOPLOGASTER";
  static constexpr std::string_view YellowfinTunaName = "YELLOWFIN_TUNA";
  // The last name. None and BlueWhaleWithMom have no constant in this group, so
  // GetNameLocalizedTerm gives nullopt for both.
  static constexpr std::string_view SeahorseName = "SEAHORSE";

  /* INFORMATION TEXTS */
  static constexpr std::string_view BlueWhaleInfo = "BLUE_WHALE_INFO";
  // The name key with _INFO added, as in SEAGULL and SEAGULL_INFO. The suffix keeps the two keys
  // of one animal apart.
  static constexpr std::string_view SeagullInfo = "SEAGULL_INFO";
  static constexpr std::string_view SealInfo = "SEAL_INFO";
  static constexpr std::string_view SeaUrchinInfo = "SEA_URCHIN_INFO";
  static constexpr std::string_view PenguinInfo = "PENGUIN_INFO";
  static constexpr std::string_view EmperorAngelfishInfo = "EMPEROR_ANGELFISH_INFO";
  static constexpr std::string_view KillerWhaleInfo = "KILLER_WHALE_INFO";
  static constexpr std::string_view GreatWhiteSharkInfo = "GREAT_WHITE_SHARK_INFO";
  static constexpr std::string_view ButterflyFishInfo = "BUTTERFLY_FISH_INFO";
  static constexpr std::string_view OctopusInfo = "OCTOPUS_INFO";
  static constexpr std::string_view MarlinInfo = "MARLIN_INFO";
  static constexpr std::string_view WalrusInfo = "WALRUS_INFO";
  static constexpr std::string_view YellowBoxfishInfo = "YELLOW_BOXFISH_INFO";
  static constexpr std::string_view JellyfishInfo = "JELLYFISH_INFO";
  static constexpr std::string_view MantaInfo = "MANTA_INFO";
  static constexpr std::string_view BarracudaInfo = "BARRACUDA_INFO";
  static constexpr std::string_view CrabInfo = "CRAB_INFO";
  static constexpr std::string_view MoorishIdolInfo = "MOORISH_IDOL_INFO";
  static constexpr std::string_view DolphinInfo = "DOLPHIN_INFO";
  static constexpr std::string_view PteroisInfo = "PTEROIS_INFO";
  static constexpr std::string_view NurseSharkInfo = "NURSE_SHARK_INFO";
  static constexpr std::string_view GreenSeaTurtleInfo = "GREEN_SEA_TURTLE_INFO";
  static constexpr std::string_view ClownfishInfo = "CLOWNFISH_INFO";
  static constexpr std::string_view AnoplogasterInfo = "ANOPLOGASTER_INFO";
  static constexpr std::string_view YellowfinTunaInfo = "YELLOWFIN_TUNA_INFO";
  // This group ends at Seahorse like the names, which is why the information lookup must be able
  // to come back empty.
  static constexpr std::string_view SeahorseInfo = "SEAHORSE_INFO";

  /* COLLECT LINES */
  static constexpr std::string_view CollectBlueWhale = "COLLECT_BLUE_WHALE";
  // Here the marker goes in front, COLLECT_ and then the name key: SEAGULL becomes
  // COLLECT_SEAGULL. The constants turn round in the same way, from SeagullName to CollectSeagull.
  static constexpr std::string_view CollectSeagull = "COLLECT_SEAGULL";
  static constexpr std::string_view CollectSeal = "COLLECT_SEAL";
  static constexpr std::string_view CollectSeaUrchin = "COLLECT_SEA_URCHIN";
  static constexpr std::string_view CollectPenguin = "COLLECT_PENGUIN";
  static constexpr std::string_view CollectEmperorAngelfish = "COLLECT_EMPEROR_ANGELFISH";
  static constexpr std::string_view CollectKillerWhale = "COLLECT_KILLER_WHALE";
  static constexpr std::string_view CollectGreatWhiteShark = "COLLECT_GREAT_WHITE_SHARK";
  static constexpr std::string_view CollectButterflyFish = "COLLECT_BUTTERFLY_FISH";
  static constexpr std::string_view CollectOctopus = "COLLECT_OCTOPUS";
  static constexpr std::string_view CollectMarlin = "COLLECT_MARLIN";
  static constexpr std::string_view CollectWalrus = "COLLECT_WALRUS";
  static constexpr std::string_view CollectYellowBoxfish = "COLLECT_YELLOW_BOXFISH";
  static constexpr std::string_view CollectJellyfish = "COLLECT_JELLYFISH";
  static constexpr std::string_view CollectManta = "COLLECT_MANTA";
  static constexpr std::string_view CollectBarracuda = "COLLECT_BARRACUDA";
  static constexpr std::string_view CollectCrab = "COLLECT_CRAB";
  static constexpr std::string_view CollectMoorishIdol = "COLLECT_MOORISH_IDOL";
  static constexpr std::string_view CollectDolphin = "COLLECT_DOLPHIN";
  static constexpr std::string_view CollectPterois = "COLLECT_PTEROIS";
  static constexpr std::string_view CollectNurseShark = "COLLECT_NURSE_SHARK";
  static constexpr std::string_view CollectGreenSeaTurtle = "COLLECT_GREEN_SEA_TURTLE";
  static constexpr std::string_view CollectClownfish = "COLLECT_CLOWNFISH";
  static constexpr std::string_view CollectAnoplogaster = "COLLECT_ANOPLOGASTER";
  static constexpr std::string_view CollectYellowfinTuna = "COLLECT_YELLOWFIN_TUNA";
  static constexpr std::string_view CollectSeahorse = "COLLECT_SEAHORSE";
  // The one term the end animal has in this struct, and the extra row that makes the collect table
  // longer than the other two.
  static constexpr std::string_view CollectBlueWhaleWithMom = "COLLECT_BLUE_WHALE_WITH_MOM";

  /* TABLES */
  using Table = OrderedTable<Animal, std::string_view>;
  // Returns a reference to a table that lives until the program ends. Its values are views of the
  // literals above, so a term found in it can be kept without a copy.
  static const Table& AnimalToNameMapper();         // BlueWhale to Seahorse (26)
  static const Table& AnimalToInfoMapper();         // BlueWhale to Seahorse (26)
  // Find here can succeed for an animal that the other two tables do not know, so a hit does not
  // promise a name.
  static const Table& AnimalToCollectTermMapper();  // the same plus BlueWhaleWithMom (27)
};

}  // namespace kelvorn
