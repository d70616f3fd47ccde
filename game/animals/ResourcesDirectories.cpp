/*
 * Joins folder and name in a new string; emptiness is tested first because back() on an empty view
 * is undefined.
 */
#include "game/animals/ResourcesDirectories.h"

namespace kelvorn {

std::string ResourcesDirectories::Join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!folder.empty() && folder.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace kelvorn
