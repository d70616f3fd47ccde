#include "platform/ar/ARRaycastManager.h"

#include "engine/physics/Camera.h"
#include "platform/ar/SimulatedWorld.h"

namespace platform::ar {

bool ARRaycastManager::Raycast(engine::Vec2 screenPoint, std::vector<ARRaycastHit>& hits, TrackableType mask) const {
  hits.clear();
  SimulatedWorld& world = SimulatedWorld::Of(runtime());
  engine::Camera* cam = world.arCamera();
  if (!isActiveAndEnabled() || !cam || world.state() != ARSessionState::SessionTracking) return false;
  hits = world.RaycastPlanes(cam->ScreenPointToRay(screenPoint), mask);
  // The ray starts on the near plane; a hit's distance is from the camera itself.
  const engine::Vec3 eye = cam->object().position();
  for (ARRaycastHit& h : hits) h.distance = (h.pose.position - eye).Length();
  return !hits.empty();
}

}  // namespace platform::ar
