/*
 * Leads from an animal or a cheer to a clip-name format, and from a format to a resource path. The
 * tables give the format, Format puts in the language name, and ClipPath sets the audio folder in
 * front.
 */
#include "game/animals/AudioClipNames.h"

#include "game/animals/ResourcesDirectories.h"
#include "platform/l10n/Localization.h"

namespace kelvorn {

// Seal gives "Seal_{0}", a format and not yet a clip name; it still has to go through ClipPath.
const OrderedTable<Animal, std::string_view>& AudioClipNames::AnimalToClipName() {
  static const OrderedTable<Animal, std::string_view> table = {
      {Animal::BlueWhale, WelcomeToKelvorn},
      {Animal::Seagull, Seagull},
      {Animal::Seal, Seal},
      {Animal::SeaUrchin, SeaUrchin},
      {Animal::Penguin, Penguin},
      {Animal::EmperorAngelfish, EmperorAngelfish},
      {Animal::KillerWhale, KillerWhale},
      {Animal::GreatWhiteShark, GreatWhiteShark},
      {Animal::ButterflyFish, ButterflyFish},
      {Animal::Octopus, Octopus},
      {Animal::Marlin, Marlin},
      {Animal::Walrus, Walrus},
      {Animal::YellowBoxfish, YellowBoxfish},
      {Animal::Jellyfish, Jellyfish},
      {Animal::Manta, Manta},
      {Animal::Barracuda, Barracuda},
      {Animal::Crab, Crab},
      {Animal::MoorishIdol, MoorishIdol},
      {Animal::Dolphin, Dolphin},
      {Animal::Pterois, Pterois},
      {Animal::NurseShark, NurseShark},
      {Animal::GreenSeaTurtle, GreenSeaTurtle},
      {Animal::Clownfish, Clowanfish},
      {Animal::Anoplogaster, Anoplogaster},
      {Animal::YellowfinTuna, YellowfinTuna},
      {Animal::Seahorse, Seahorse},
      {Animal::BlueWhaleWithMom, YouHelpedAllAnimals},
  };
  return table;
}

const OrderedTable<Cheers, std::string_view>& AudioClipNames::CheersToClipNameMapper() {
  static const OrderedTable<Cheers, std::string_view> table = {
      {Cheers::YouMadeIt, Done},
      {Cheers::Great, Great},
      {Cheers::WellDone, WellDone},
      {Cheers::Wow, Wow},
  };
  return table;
}

std::string AudioClipNames::Format(std::string_view format, std::string_view languageName) {
  static constexpr std::string_view placeholder = "{0}";
  std::string name;
  std::size_t from = 0;
  // With "Seal_{0}" and "Polish", at is 5: "Seal_" and "Polish" are appended and from becomes 8.
  // The search runs over the format and not the result, so a language name is never scanned for
  // placeholders.
  for (auto at = format.find(placeholder); at != std::string_view::npos;
       at = format.find(placeholder, from)) {
    name.append(format.substr(from, at - from));
    name.append(languageName);
    from = at + placeholder.size();
  }
  // Adds the rest after the last placeholder. A format without one skips the loop and is copied
  // whole; from equal to the length gives an empty piece.
  name.append(format.substr(from));
  return name;
}

std::string AudioClipNames::ClipPath(std::string_view format, std::string_view languageName) {
  return ResourcesDirectories::Join(ResourcesDirectories::AUDIO, Format(format, languageName));
}

// The language is read at each call, so a path built earlier does not follow a later change.
std::string AudioClipNames::ClipPath(std::string_view format) {
  return ClipPath(format, platform::l10n::Localization::Current().CurrentLanguage());
}

}  // namespace kelvorn
