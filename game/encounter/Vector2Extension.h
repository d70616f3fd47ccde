#pragma once
// The UI hit test of the AR screen: a tap over a drawn UI element (a
// button, a panel, even a transparent one) is not a placement tap.

#include "engine/math/Math.h"

namespace kelvorn {

struct Vector2Extension {
  // True when pos (screen pixels, origin bottom left) lies over a drawn UI
  // element of the current runtime's canvases.
  static bool IsPointerOverUIObject(engine::Vec2 pos);
};

}  // namespace kelvorn
