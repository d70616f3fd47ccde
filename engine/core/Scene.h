#pragma once
// A scene: a named set of root objects. Scenes are built by builder functions
// registered on the runtime by name.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

// What scene notifications carry: a scene by name and handle.
struct SceneInfo {
  std::string name;
  int handle = 0;  // 0: no scene
  bool IsValid() const { return handle != 0; }
  bool operator==(const SceneInfo&) const = default;
};

enum class LoadSceneMode { Single, Additive };

class Scene {
 public:
  const std::string& name() const { return _name; }
  int handle() const { return _handle; }
  SceneInfo info() const { return {_name, _handle}; }
  bool isLoaded() const { return _loaded; }
  std::vector<SceneObject*> GetRootObjects() const;

 private:
  friend class Runtime;
  friend class SceneObject;
  Scene(std::string name, int handle) : _name(std::move(name)), _handle(handle) {}
  std::string _name;
  int _handle;
  bool _loaded = true;
  std::vector<std::unique_ptr<SceneObject>> _roots;
};

}  // namespace engine
