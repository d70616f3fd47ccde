/*
 * The three lookups share one helper and differ only in the AnimalTerm table they pass to it.
 */
#include "game/animals/AnimalExtension.h"

#include "game/animals/AnimalTerm.h"

namespace kelvorn {
namespace {

std::optional<std::string> Lookup(const AnimalTerm::Table& table, Animal animal) {
  // The table holds views, so the caller gets a string of its own; a null from Find becomes
  // nullopt.
  if (const auto* term = table.Find(animal)) return std::string(*term);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> AnimalExtension::GetNameLocalizedTerm(Animal animal) {
  return Lookup(AnimalTerm::AnimalToNameMapper(), animal);
}

std::optional<std::string> AnimalExtension::GetInfoLocalizedTerm(Animal animal) {
  return Lookup(AnimalTerm::AnimalToInfoMapper(), animal);
}

std::optional<std::string> AnimalExtension::GetCollectLocalizedTerm(Animal animal) {
  return Lookup(AnimalTerm::AnimalToCollectTermMapper(), animal);
}

}  // namespace kelvorn
