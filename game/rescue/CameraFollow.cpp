/*
 * Eases an object towards a target's offset position in LateUpdate, then turns it to face the
 * target.
 */
#include "game/rescue/CameraFollow.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace kelvorn {

void CameraFollow::LateUpdate() {
  if (!target) return;
  auto& o = object();
  engine::Vec3 wanted = target->position() + offset;
  // Speed 2 and a 0.1 s frame give 0.2; the clamp prevents overshooting.
  float t = std::clamp(smoothSpeed * static_cast<float>(runtime().time().deltaTime), 0.0f, 1.0f);
  o.SetPosition(o.position() + (wanted - o.position()) * t);
  o.LookAt(target->position());
}

}  // namespace kelvorn
