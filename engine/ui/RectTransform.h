#pragma once
// The layout rectangle of a UI element: anchors in the parent rectangle, a
// pivot, an anchored position and a size delta, scaled by the object's local
// scale. Pixels, origin bottom left, y up. Everything under a Canvas.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};  // pivot relative to the anchors' reference point
  Vec2 sizeDelta{100, 100};     // size beyond the anchors' span

  // Stretch to fill the parent with the given insets (left, bottom, right, top).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // Fixed size at anchor point (ax, ay) of the parent with the pivot there too.
  void Place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotAt = {0.5f, 0.5f});

  Rect rect() const;        // own rectangle in the parent's rectangle space (unscaled)
  Rect WorldRect() const;   // on screen in pixels, after canvas and parent scaling
  Vec2 size() const;        // own size in canvas units

  // For layout; set by the canvas on its own rect.
  static RectTransform* Of(const SceneObject& o);
};

}  // namespace engine::ui
