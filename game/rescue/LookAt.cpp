/*
 * Re-aims the object each frame; without a target its rotation is left alone.
 */
#include "game/rescue/LookAt.h"

#include "engine/core/SceneObject.h"

namespace kelvorn {

void LookAt::Update() {
  if (target) object().LookAt(target->position());
}

}  // namespace kelvorn
