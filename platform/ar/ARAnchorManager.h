#pragma once
// Anchors: scene objects pinned to a pose of the real world. The simulated
// room never moves, so an anchor keeps the pose it was made at.

#include "engine/core/Component.h"
#include "platform/ar/ArTypes.h"

namespace platform::ar {

class ARAnchor : public engine::Component {
 public:
  TrackableId trackableId = 0;
  TrackingState trackingState = TrackingState::Tracking;
};

class ARAnchorManager : public engine::Component {
 public:
  // A new anchor object at the world pose, a root of the active scene, or
  // nullptr when the session does not track, this manager is disabled or
  // the device cannot make one.
  ARAnchor* AddAnchor(const Pose& pose);
  bool RemoveAnchor(ARAnchor* anchor);  // destroys its object; false for none
  int anchorsMade() const { return _made; }

 private:
  int _made = 0;
};

}  // namespace platform::ar
