#pragma once
// Clip-name formats of the resource store folder "Audio". Each has one "{0}"
// that takes the current language name, so every clip exists once per
// language: "Seal_{0}" is Seal_Polish or Seal_English.

#include <string>
#include <string_view>

#include "game/animals/Animal.h"
#include "game/animals/Cheers.h"
#include "game/animals/OrderedTable.h"

namespace kelvorn {

struct AudioClipNames {
  AudioClipNames() = delete;

  /* ANIMAL VOICES */
  // The start animal speaks WelcomeToKelvorn and the end animal
  // YouHelpedAllAnimals; neither has a clip named after it.
  static constexpr std::string_view Seagull = "Seagull_{0}";
  static constexpr std::string_view Seal = "Seal_{0}";
  static constexpr std::string_view SeaUrchin = "SeaUrchin_{0}";
  static constexpr std::string_view Penguin = "Penguin_{0}";
  static constexpr std::string_view EmperorAngelfish = "EmperorAngelfish_{0}";
  static constexpr std::string_view KillerWhale = "KillerWhale_{0}";
  static constexpr std::string_view GreatWhiteShark = "GreatWhiteShark_{0}";
  static constexpr std::string_view ButterflyFish = "ButterflyFish_{0}";
  static constexpr std::string_view Octopus = "Octopus_{0}";
  static constexpr std::string_view Marlin = "Marlin_{0}";
  static constexpr std::string_view Walrus = "Walrus_{0}";
  static constexpr std::string_view YellowBoxfish = "YellowBoxfish_{0}";
  static constexpr std::string_view Jellyfish = "Jellyfish_{0}";
  static constexpr std::string_view Manta = "Manta_{0}";
  static constexpr std::string_view Barracuda = "Barracuda_{0}";
  static constexpr std::string_view Crab = "Crab_{0}";
  static constexpr std::string_view MoorishIdol = "MoorishIdol_{0}";
  static constexpr std::string_view Dolphin = "Dolphin_{0}";
  static constexpr std::string_view Pterois = "Pterois_{0}";
  static constexpr std::string_view NurseShark = "NurseShark_{0}";
  static constexpr std::string_view GreenSeaTurtle = "GreenSeaTurtle_{0}";
  // Spelled this way in the catalogue; the clip itself is named correctly.
  static constexpr std::string_view Clowanfish = "Clownfish_{0}";
  static constexpr std::string_view Anoplogaster = "Anoplogaster_{0}";
  static constexpr std::string_view YellowfinTuna = "YellowfinTuna_{0}";
  static constexpr std::string_view Seahorse = "Seahorse_{0}";

  /* GUIDE AND CHEERS */
  static constexpr std::string_view ScanTheStartCode = "ScanTheStartCode_{0}";
  static constexpr std::string_view AlreadyCollected = "AlreadyCollected_{0}";
  static constexpr std::string_view Done = "Done_{0}";  // the YouMadeIt cheer
  static constexpr std::string_view Great = "Great_{0}";
  static constexpr std::string_view WellDone = "WellDone_{0}";
  static constexpr std::string_view Wow = "Wow_{0}";
  static constexpr std::string_view WelcomeToKelvorn = "WelcomeToKelvorn_{0}";
  static constexpr std::string_view YouHelpedAllAnimals = "YouHelpedAllAnimals_{0}";

  /* TABLES */
  static const OrderedTable<Animal, std::string_view>& AnimalToClipName();        // BlueWhale to BlueWhaleWithMom (27)
  static const OrderedTable<Cheers, std::string_view>& CheersToClipNameMapper();  // all four cheers

  /* FORMATTING */
  // The clip name: every "{0}" of the format replaced by the language name.
  static std::string Format(std::string_view format, std::string_view languageName);
  // The resource path of the clip: AUDIO joined with the formatted name,
  // e.g. "Audio/Seal_Polish".
  static std::string ClipPath(std::string_view format, std::string_view languageName);
  // The same in the current language of the localization service.
  static std::string ClipPath(std::string_view format);
};

}  // namespace kelvorn
