/*
 * Wraps the input and physics queries: no touch gives an empty optional, no hit a null pointer,
 * and callers must test both.
 */
#include "game/rescue/TouchRay.h"

namespace kelvorn {

std::optional<engine::Touch> TouchRay::FirstTouch(engine::Runtime& runtime) {
  auto& input = engine::Input::Of(runtime);
  if (input.touchCount() == 0) return std::nullopt;
  return input.GetTouch(0);
}

engine::SceneObject* TouchRay::Hit(engine::Runtime& runtime, engine::Vec2 screenPoint) {
  auto hit = engine::Physics::RaycastFromScreen(runtime, screenPoint);
  return hit ? hit->object : nullptr;
}

}  // namespace kelvorn
