/*
 * Collects borrowed pointers to a scene's living roots, in stored order.
 */
#include "engine/core/Scene.h"

namespace engine {

std::vector<SceneObject*> Scene::GetRootObjects() const {
  std::vector<SceneObject*> out;
  for (auto& r : _roots)
    if (r->IsAlive()) out.push_back(r.get());
  return out;
}

}  // namespace engine
