#pragma once
// Where session space sits in the world, and the AR camera: while the
// session tracks and this origin is enabled, its camera's object takes the
// device pose every frame (as a local pose under the origin when it is a
// child of it, else as a world pose through the origin).

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Camera.h"

namespace platform::ar {

class ARSessionOrigin : public engine::Component {
 public:
  engine::Ref<engine::Camera> camera;  // the AR camera; authored

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace platform::ar
