/*
 * Makes and destroys the scene objects that stand for anchors, taking ids and session state from
 * the runtime's simulated world.
 */
#include "platform/ar/ARAnchorManager.h"

#include <string>

#include "engine/core/Runtime.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/ar/SimulatedWorld.h"

namespace platform::ar {

ARAnchor* ARAnchorManager::AddAnchor(const Pose& pose) {
  SimulatedWorld& world = SimulatedWorld::Of(runtime());
  if (!isActiveAndEnabled() || world.state() != ARSessionState::SessionTracking ||
      CurrentSimulatedDevice().anchorsFail)
    return nullptr;
  // Taken only after the checks above, so a refused call uses up no id and leaves the count alone.
  const TrackableId id = world.NewTrackableId();
  engine::SceneObject& o = runtime().CreateObject("Anchor " + std::to_string(id));
  o.SetPosition(pose.position);
  o.SetRotation(pose.rotation);
  auto& anchor = o.AddComponent<ARAnchor>();
  anchor.trackableId = id;
  ++_made;
  return &anchor;
}

bool ARAnchorManager::RemoveAnchor(ARAnchor* anchor) {
  if (!anchor) return false;
  // Destroys the whole scene object, not just the component; _made stays, as it counts anchors
  // ever made.
  runtime().Destroy(&anchor->object());
  return true;
}

}  // namespace platform::ar
