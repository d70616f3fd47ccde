/*
 * Compares the nearest object under a new touch with this component's own object and triggers both
 * animators on a match; anything nearer blocks the tap.
 */
#include "game/rescue/SharkInteraction.h"

#include "engine/core/Runtime.h"
#include "game/rescue/TouchRay.h"

namespace kelvorn {

void SharkInteraction::Update() {
  auto touch = TouchRay::FirstTouch(runtime());
  if (!touch || touch->phase != engine::TouchPhase::Began) return;
  if (TouchRay::Hit(runtime(), touch->position) != &object()) return;
  if (sharkAnimator) sharkAnimator->SetTrigger("play");
  if (islandAnimator) islandAnimator->SetTrigger("play");
}

}  // namespace kelvorn
