#pragma once
// Keeps its object turned towards a target (its +z at the target, world up
// kept up).

#include "engine/core/Component.h"

namespace kelvorn {

class LookAt : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> target;

 protected:
  void Update() override;
};

}  // namespace kelvorn
