#pragma once
// Base of drawn UI elements (image, raw image, text): a colour (tint and
// alpha) and whether it is a target of UI ray casts.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
};

}  // namespace engine::ui
