#pragma once
// Term lookups by animal. No entry (None, the end animal's name and
// information, a value outside the enumeration) gives no term; they never fail.

#include <optional>
#include <string>

#include "game/animals/Animal.h"

namespace kelvorn {

struct AnimalExtension {
  AnimalExtension() = delete;

  static std::optional<std::string> GetNameLocalizedTerm(Animal animal);     // AnimalToNameMapper
  static std::optional<std::string> GetInfoLocalizedTerm(Animal animal);     // AnimalToInfoMapper
  static std::optional<std::string> GetCollectLocalizedTerm(Animal animal);  // AnimalToCollectTermMapper
};

}  // namespace kelvorn
