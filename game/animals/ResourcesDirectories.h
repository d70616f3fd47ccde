#pragma once
// Folders of the resource store and the rule that joins a folder and a name.

#include <string>
#include <string_view>

namespace kelvorn {

struct ResourcesDirectories {
  ResourcesDirectories() = delete;

  static constexpr std::string_view IMAGE = "Ryby";                     // one picture per animal identifier
  static constexpr std::string_view IDLE = "IdleAnimals/";              // templates of collected animals
  static constexpr std::string_view INTERACTED = "InteractedAnimals";   // templates with the rescue interaction
  static constexpr std::string_view AUDIO = "Audio";                    // voice, cheer and instruction clips

  // "IdleAnimals/" + "Seal" and "InteractedAnimals" + "Seal" both come out as
  // folder/name: a folder ending in "/" takes the name as it is, any other
  // gets a "/" in between. An empty folder gives the name alone.
  static std::string Join(std::string_view folder, std::string_view name);
};

}  // namespace kelvorn
