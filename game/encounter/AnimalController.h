#pragma once
// On the root of every animal template: where the animal stands in the 2D
// scene, and the few template parts the fixed 2D camera needs moved.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace kelvorn {

class AnimalController : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> shadowPlane;  // optional
  engine::Vec3 initialPosition{};                // world
  engine::Vec3 initialRotation{};                // Euler angles in radians, about Z, then X, then Y
  engine::Vec3 initialScale = engine::Vec3::One();
  engine::Vec3 initialShadowPlanePosition{};

  void SetUpFor2dScene();

 private:
  void SetupAnimalInteractionsForNonAr();
};

}  // namespace kelvorn
