/*
 * Asks RubbishTap each frame whether a tap has just removed a piece; if so, hides tempObj and
 * triggers crabAnimator.
 */
#include "game/rescue/CrabController.h"

#include "engine/core/Runtime.h"
#include "game/rescue/RubbishTap.h"

namespace kelvorn {

void CrabController::Update() {
  if (RubbishTap::RemovedPiece(runtime())) CrabInteraction();
}

void CrabController::CrabInteraction() {
  if (tempObj) tempObj->SetActive(false);
  if (crabAnimator) crabAnimator->SetTrigger("play");
}

}  // namespace kelvorn
