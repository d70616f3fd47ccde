#include "game/rescue/OrcaInteractionV2.h"

#include "engine/core/Runtime.h"
#include "game/rescue/RubbishBehavior.h"
#include "game/rescue/TakeButtonActivation.h"
#include "game/rescue/TouchRay.h"
#include "game/screens/Log.h"

namespace kelvorn {

void OrcaInteractionV2::Start() {
  takeButtonActivation = engine::Ref<TakeButtonActivation>(GetComponent<TakeButtonActivation>());
}

void OrcaInteractionV2::Update() {
  auto touch = TouchRay::FirstTouch(runtime());
  if (!touch || touch->phase != engine::TouchPhase::Began) return;
  auto* hit = TouchRay::Hit(runtime(), touch->position);
  if (!hit || hit->tag() != "rubbish") return;
  auto* piece = hit->GetComponent<RubbishBehavior>();
  // Without its behaviour the piece would never switch its hit area off.
  if (!piece) {
    Log::logError("Rubbish " + hit->name() + " has no RubbishBehavior.");
    return;
  }
  piece->RubbishIneraction();
  hit->SetActive(false);  // cuts its sound and animation short
  if (++counter == 2 && takeButtonActivation) takeButtonActivation->ActivatingTakeButton();
}

}  // namespace kelvorn
