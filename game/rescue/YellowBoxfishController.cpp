/*
 * Stops the first spill found in each piece that RubbishTap reports removed, and counts the piece.
 */
#include "game/rescue/YellowBoxfishController.h"

#include "engine/core/Runtime.h"
#include "engine/physics/ParticleEmitter.h"
#include "game/rescue/RubbishTap.h"

namespace kelvorn {

void YellowBoxfishController::Update() {
  auto* piece = RubbishTap::RemovedPiece(runtime());
  if (!piece) return;
  if (auto* spill = piece->GetComponentInChildren<engine::ParticleEmitter>()) spill->Stop();
  Counter();
}

void YellowBoxfishController::Counter() {
  // Equality fires the trigger once: counts 1, 2, 3 trigger at 3, and 4 does not.
  if (++counter == Threshold && yellowBoxfishAnimator) yellowBoxfishAnimator->SetTrigger("play");
}

}  // namespace kelvorn
