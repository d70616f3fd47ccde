#pragma once
// Moves its object smoothly after a target, at a fixed offset, and keeps it
// turned towards the target. At a frame long enough the camera arrives.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace kelvorn {

class CameraFollow : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> target;
  engine::Vec3 offset{};   // wanted position relative to the target
  float smoothSpeed = 1;   // follow rate per second

 protected:
  void LateUpdate() override;
};

}  // namespace kelvorn
