/*
 * Casts a ray under the first touch whenever it moves and, on an object tagged "rubbish", starts
 * the routine that plays the cut and clears up.
 */
#include "game/rescue/CuttingController.h"

#include "engine/core/Runtime.h"
#include "game/rescue/TakeButtonActivation.h"
#include "game/rescue/TouchRay.h"

namespace kelvorn {

void CuttingController::Update() {
  auto touch = TouchRay::FirstTouch(runtime());
  if (!touch || touch->phase != engine::TouchPhase::Moved) return;
  auto* hit = TouchRay::Hit(runtime(), touch->position);
  if (hit && hit->tag() == "rubbish") StartRoutine(HideRubbish());
}

engine::Routine CuttingController::HideRubbish() {
  if (leftPiece) leftPiece->SetTrigger("play");
  if (rightPiece) rightPiece->SetTrigger("play");
  if (mainTemplateanim) mainTemplateanim->SetTrigger("play");
  // The rubbish stays active during this wait; hiding it earlier would cut the falling pieces off.
  co_await engine::WaitSeconds{1.5};
  if (tbActivation) tbActivation->ActivatingTakeButton();
  for (auto& o : rubbish)
    if (o) o->SetActive(false);
}

}  // namespace kelvorn
