#pragma once
// The touch ray test every rescue interaction repeats: the first touch, its
// phase, and what the main camera's ray through it hits first.

#include <optional>

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"

namespace kelvorn {

struct TouchRay {
  // The first touch of this frame, if any finger is on the screen.
  static std::optional<engine::Touch> FirstTouch(engine::Runtime& runtime);
  // The nearest hit under a screen point; none when nothing is hit.
  static engine::SceneObject* Hit(engine::Runtime& runtime, engine::Vec2 screenPoint);
};

}  // namespace kelvorn
