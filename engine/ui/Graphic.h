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

  // Whether drawing it puts anything on the screen: not fully transparent
  // and of some area after every scale above it (a button scaled to 0
  // before its reveal draws nothing). Being drawn at all — active, enabled,
  // under an active canvas — is GraphicsInDrawOrder's part. The renderer
  // and the finds both ask this, so a script sees what a player sees.
  virtual bool Draws() const;
};

}  // namespace engine::ui
