/*
 * Looks up and stores named floats, raising a version count on changes so caches can compare one
 * number.
 */
#include "engine/render/Material.h"

namespace engine {

void Material::SetFloat(std::string_view property, float value) {
  auto it = _floats.find(property);
  if (it == _floats.end()) {
    _floats.emplace(std::string(property), value);
  } else if (it->second == value) {
    return;  // no change: caches keyed on the version stay valid
  } else {
    it->second = value;
  }
  // Adding a name counts even with value 0: GetFloat still gives 0, but HasFloat turns true.
  ++_version;
}

float Material::GetFloat(std::string_view property) const {
  auto it = _floats.find(property);
  return it == _floats.end() ? 0.0f : it->second;
}

bool Material::HasFloat(std::string_view property) const { return _floats.find(property) != _floats.end(); }

}  // namespace engine
