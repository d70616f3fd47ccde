#pragma once
// Ray casts from a screen point of the AR camera against the tracked planes.

#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "platform/ar/ArTypes.h"

namespace platform::ar {

class ARRaycastManager : public engine::Component {
 public:
  // Hits of the ray through screenPoint (pixels, origin bottom left) of the
  // session origin's camera, nearest first, one per plane, of the kinds in
  // mask. False (and hits empty) when nothing is hit, the session does not
  // track or this manager is disabled.
  bool Raycast(engine::Vec2 screenPoint, std::vector<ARRaycastHit>& hits,
               TrackableType mask = TrackableType::All) const;
};

}  // namespace platform::ar
