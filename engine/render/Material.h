#pragma once
// engine::Material: named float properties of how a renderer draws, shared
// by every renderer that holds the same material (setting a value on one
// changes them all, as a scene's shared material does).
//
// - GetFloat of a name never set gives 0 (the value a fresh property has);
//   HasFloat tells the two apart.
// - Names are case-sensitive ("_BlurStrength").
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Material {
 public:
  explicit Material(std::string name = {}) : _name(std::move(name)) {}

  const std::string& name() const { return _name; }

  void SetFloat(std::string_view property, float value);  // adds the property when new
  float GetFloat(std::string_view property) const;        // 0 when never set
  bool HasFloat(std::string_view property) const;
  std::uint64_t version() const { return _version; }      // counts changes, for caches and tests

 private:
  std::string _name;
  std::map<std::string, float, std::less<>> _floats;
  std::uint64_t _version = 0;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
