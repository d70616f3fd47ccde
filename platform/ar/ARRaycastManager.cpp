#include "platform/ar/ARRaycastManager.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Camera.h"
#include "platform/ar/SimulatedWorld.h"

namespace platform::ar {

bool ARRaycastManager::Raycast(engine::Vec2 screenPoint, std::vector<ARRaycastHit>& hits, TrackableType mask) const {
  hits.clear();
  SimulatedWorld& world = SimulatedWorld::Of(runtime());
  engine::Camera* cam = world.arCamera();
  if (!isActiveAndEnabled() || !cam || world.state() != ARSessionState::SessionTracking) return false;
  const engine::Ray ray = cam->ScreenPointToRay(screenPoint);
  for (const ARPlane& plane : world.planes()) {
    const engine::Vec3 normal = plane.pose.up();
    const float along = engine::Dot(ray.direction, normal);
    if (std::fabs(along) < 1e-6f) continue;  // parallel
    const float t = engine::Dot(plane.pose.position - ray.origin, normal) / along;
    if (t <= 0) continue;
    const engine::Vec3 point = ray.GetPoint(t);
    // The simulated outline is the bounding rectangle itself.
    const bool inside = plane.Contains(point);
    TrackableType type = TrackableType::None;
    if (inside && HasAny(mask, TrackableType::PlaneWithinPolygon)) type = TrackableType::PlaneWithinPolygon;
    else if (inside && HasAny(mask, TrackableType::PlaneWithinBounds)) type = TrackableType::PlaneWithinBounds;
    else if (HasAny(mask, TrackableType::PlaneWithinInfinity)) type = TrackableType::PlaneWithinInfinity;
    if (type == TrackableType::None) continue;
    hits.push_back({{point, plane.pose.rotation}, t, type, plane.trackableId});
  }
  std::sort(hits.begin(), hits.end(), [](const ARRaycastHit& a, const ARRaycastHit& b) { return a.distance < b.distance; });
  return !hits.empty();
}

}  // namespace platform::ar
