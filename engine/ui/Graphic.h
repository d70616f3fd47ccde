#pragma once
// Base of drawn UI elements (image, raw image, text): a colour (tint and
// alpha) and whether it is a target of UI ray casts. An alpha of 0 still
// takes ray casts; clear raycastTarget for elements that must let touches
// through.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

class Canvas;
class RectTransform;

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  RectTransform* rectTransform() const;  // on the same object; nullptr when missing
  Canvas* canvas() const;                // the nearest canvas on this object or above
};

}  // namespace engine::ui
