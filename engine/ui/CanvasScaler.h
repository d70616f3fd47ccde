#pragma once
// How a root canvas on the same object scales to the screen.
//
// ScaleWithScreenSize: factor = 2 ^ lerp(log2(w / refW), log2(h / refH), m),
// m = matchWidthOrHeight (0 follows the width, 1 the height); averaging in
// log space keeps a screen twice as wide and half as tall at factor 1.
// ConstantPixelSize: factor = scaleFactor whatever the screen.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public Component {
 public:
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;  // 0..1, clamped
  float scaleFactor = 1;         // ConstantPixelSize only

  // Screen pixels per canvas unit on a screen of this size. A degenerate
  // screen or reference (a side below 1) gives 1.
  float ScaleFactorFor(Vec2 screen) const;
};

}  // namespace engine::ui
