/*
 * Joins the touch query, the tag check and the piece's own removal into one call, so callers need
 * just test for null.
 */
#include "game/rescue/RubbishTap.h"

#include "engine/core/SceneObject.h"
#include "game/rescue/RubbishBehavior.h"
#include "game/rescue/TouchRay.h"
#include "game/screens/Log.h"

namespace kelvorn {

engine::SceneObject* RubbishTap::Began(engine::Runtime& runtime) {
  auto touch = TouchRay::FirstTouch(runtime);
  // A finger held down leaves the began phase, so one tap is not reported again.
  if (!touch || touch->phase != engine::TouchPhase::Began) return nullptr;
  return TouchRay::Hit(runtime, touch->position);
}

engine::SceneObject* RubbishTap::RemovedPiece(engine::Runtime& runtime) {
  auto* hit = Began(runtime);
  if (!hit || !hit->CompareTag("rubbish")) return nullptr;
  auto* piece = hit->GetComponent<RubbishBehavior>();
  // Returning null keeps callers from counting a piece whose hit area would stay on and could be
  // tapped again.
  if (!piece) {
    Log::logError("Rubbish " + hit->name() + " has no RubbishBehavior.");
    return nullptr;
  }
  piece->RubbishIneraction();
  return hit;
}

}  // namespace kelvorn
