#pragma once
// The guide whale with its speech balloon, as the scan and encounter screens
// show it, and its animation controller.

#include "engine/anim/AnimatorController.h"
#include "engine/core/Runtime.h"

namespace kelvorn {
class WhaleBubbleController;
}

namespace kelvorn::content {

// Whale slides in from the left; the balloon opens above it.
engine::anim::ControllerPtr GuideBubbleController();

WhaleBubbleController& MakeGuideBubble(engine::Runtime& rt, engine::SceneObject& page);

}  // namespace kelvorn::content
