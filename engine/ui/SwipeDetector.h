#pragma once
// Turns a horizontal drag that begins on its rectangle into a direction,
// for controls that page. The drag is judged when the touch ends: it must
// cover at least minDistance canvas units sideways and more sideways than
// up or down. Only the first touch counts, as for clicks.

#include "engine/core/Event.h"
#include "engine/math/Math.h"
#include "engine/core/Component.h"

namespace engine::ui {

class SwipeDetector : public Component {
 public:
  // Left: the finger moved left (the next page in a strip read left to right).
  enum class Direction { Left = -1, Right = 1 };

  float minDistance = 50;  // canvas units
  Event<Direction> onSwipe;

 private:
  friend class EventSystem;
  void Judge(Vec2 from, Vec2 to);  // screen pixels
};

}  // namespace engine::ui
