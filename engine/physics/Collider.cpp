/*
 * Finds where rays meet boxes and spheres and picks the nearest hit. Raycast filters the runtime's
 * colliders by enabled state and layer, asks each remaining one for its distance through
 * Intersect, and keeps the smallest. Those distances are world units only while the ray direction
 * has unit length, which ScreenPointToRay provides.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"

namespace engine {

std::optional<float> BoxCollider::Intersect(const Ray& ray) const {
  // Slab test in the box's own frame, so rotated and scaled boxes are exact.
  const SceneObject& o = object();
  Quat inv = o.rotation().Inverse();
  Vec3 scale = o.lossyScale();
  // Scale goes into the half extents rather than the ray, so dir keeps its length and t stays a
  // world distance. The absolute value lets mirrored objects work.
  Vec3 half{std::fabs(size.x * scale.x) / 2, std::fabs(size.y * scale.y) / 2, std::fabs(size.z * scale.z) / 2};
  Vec3 c = o.TransformPoint(center);
  Vec3 origin = inv * (ray.origin - c);
  Vec3 dir = inv * ray.direction;
  float tmin = -std::numeric_limits<float>::infinity(), tmax = std::numeric_limits<float>::infinity();
  const float oa[3] = {origin.x, origin.y, origin.z}, da[3] = {dir.x, dir.y, dir.z}, ha[3] = {half.x, half.y, half.z};
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces never crosses them: it misses if it starts outside
    // them, otherwise this axis sets no limit.
    if (std::fabs(da[i]) < 1e-9f) {
      if (oa[i] < -ha[i] || oa[i] > ha[i]) return std::nullopt;
      continue;
    }
    float t1 = (-ha[i] - oa[i]) / da[i], t2 = (ha[i] - oa[i]) / da[i];
    if (t1 > t2) std::swap(t1, t2);
    // The ray is inside the box where all three intervals overlap. With half extent 0.5 and a
    // start 5 units in front, the z axis gives 4.5 to 5.5, so the hit is at 4.5.
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return std::nullopt;
  }
  if (tmax < 0) return std::nullopt;
  return tmin >= 0 ? tmin : 0.0f;  // a ray starting inside hits at once
}

std::optional<float> SphereCollider::Intersect(const Ray& ray) const {
  const SceneObject& o = object();
  Vec3 s = o.lossyScale();
  float r = radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  Vec3 c = o.TransformPoint(center);
  Vec3 oc = ray.origin - c;
  float b = Dot(oc, ray.direction);
  float k = Dot(oc, oc) - r * r;
  // Solves t * t + 2bt + k = 0, which assumes a unit direction. Radius 0.5 seen from 5 units away
  // gives b = -5, k = 24.75, disc = 0.25 and t = 4.5.
  float disc = b * b - k;
  if (disc < 0) return std::nullopt;
  float root = std::sqrt(disc);
  float t = -b - root;
  if (t < 0) t = -b + root;
  if (t < 0) return std::nullopt;
  return k <= 0 ? 0.0f : t;
}

std::optional<RaycastHit> Physics::Raycast(Runtime& runtime, const Ray& ray, float maxDistance, unsigned layerMask) {
  std::optional<RaycastHit> best;
  for (Collider* c : runtime.FindObjectsOfType<Collider>()) {
    if (!c->enabled()) continue;
    const SceneObject& o = c->object();
    int layer = o.layer();
    // The range check comes first because shifting by a negative count or by 32 and more is
    // undefined.
    if (layer < 0 || layer > 31 || !(layerMask & (1u << layer))) continue;
    auto t = c->Intersect(ray);
    if (!t || *t > maxDistance) continue;
    // On equal distances the collider found first is kept.
    if (!best || *t < best->distance)
      best = RaycastHit{c, &c->object(), ray.GetPoint(*t), *t};
  }
  return best;
}

std::optional<RaycastHit> Physics::RaycastFromScreen(Runtime& runtime, Vec2 screenPoint) {
  Camera* camera = Camera::main(runtime);
  if (!camera) return std::nullopt;
  return Raycast(runtime, camera->ScreenPointToRay(screenPoint));
}

}  // namespace engine
