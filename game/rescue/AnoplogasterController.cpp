/*
 * Polls for removed rubbish pieces each frame and fires an animation trigger when the count
 * reaches the threshold.
 */
#include "game/rescue/AnoplogasterController.h"

#include "engine/core/Runtime.h"
#include "game/rescue/RubbishTap.h"

namespace kelvorn {

void AnoplogasterController::Start() {
  anoplogasterAnim = engine::Ref<engine::anim::Animator>(GetComponent<engine::anim::Animator>());
}

void AnoplogasterController::Update() {
  if (RubbishTap::RemovedPiece(runtime())) AnoplogasterInteraction();
}

void AnoplogasterController::AnoplogasterInteraction() {
  // Equality keeps the trigger to the third piece; a fourth does nothing.
  if (++counter == Threshold && anoplogasterAnim) anoplogasterAnim->SetTrigger("play");
}

}  // namespace kelvorn
