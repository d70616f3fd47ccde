#pragma once
// Box and sphere colliders and nearest-hit ray casts against them, at the
// colliders' current poses. Casts skip disabled colliders, inactive objects
// and objects on the ignore-ray-cast layer.

#include <limits>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/physics/Camera.h"

namespace engine {

class Runtime;

namespace Layers {
inline constexpr int Default = 0;
inline constexpr int IgnoreRaycast = 2;
inline constexpr unsigned AllButIgnoreRaycast = ~(1u << IgnoreRaycast);
}  // namespace Layers

class Collider : public Component {
 public:
  Vec3 center{};  // in the object's local space
  // Distance along the ray to the first hit of this collider, if any.
  virtual std::optional<float> Intersect(const Ray& ray) const = 0;
};

class BoxCollider : public Collider {
 public:
  Vec3 size = Vec3::One();  // local units, scaled by the object's scale
  std::optional<float> Intersect(const Ray& ray) const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // local units, scaled by the largest axis of the object's scale
  std::optional<float> Intersect(const Ray& ray) const override;
};

struct RaycastHit {
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
  Vec3 point{};
  float distance = 0;
};

struct Physics {
  // The nearest hit along the ray within maxDistance, on the layers in mask.
  static std::optional<RaycastHit> Raycast(Runtime& runtime, const Ray& ray,
                                           float maxDistance = std::numeric_limits<float>::infinity(),
                                           unsigned layerMask = Layers::AllButIgnoreRaycast);
  // From the main camera through a screen point; none without a main camera.
  static std::optional<RaycastHit> RaycastFromScreen(Runtime& runtime, Vec2 screenPoint);
};

}  // namespace engine
