/*
 * Counts the pieces RubbishTap reports as removed and triggers octopusAnim when the count equals
 * Threshold; later pieces just raise it.
 */
#include "game/rescue/OctopusInteractionController.h"

#include "engine/core/Runtime.h"
#include "game/rescue/RubbishTap.h"

namespace kelvorn {

void OctopusInteractionController::Update() {
  if (!RubbishTap::RemovedPiece(runtime())) return;
  if (++counter == Threshold && octopusAnim) octopusAnim->SetTrigger("play");
}

}  // namespace kelvorn
