#pragma once
// A screen-space canvas: the root of a UI tree. Its rectangle is the screen
// divided by its scale factor (from a CanvasScaler on the same object, 1
// without one), so children lay out in reference units and land on screen
// pixels. A Canvas is itself the RectTransform of its object.
//
// Canvases draw and take ray casts in order of sortingOrder (higher on top),
// then hierarchy order. A canvas under another UI element lays out like any
// element and only brings its own sortingOrder to its subtree.

#include "engine/ui/RectTransform.h"

namespace engine::ui {

class Canvas : public RectTransform {
 public:
  int sortingOrder = 0;

  bool isRootCanvas() const;     // not inside another UI element
  Canvas* rootCanvas() const;    // the root canvas of this one (itself when root)
  float scaleFactor() const;     // screen pixels per canvas unit

 protected:
  void Awake() override;  // makes sure the runtime has an event system
  bool IsLayoutRoot() const override { return isRootCanvas(); }
  Vec2 RootSize() const override;
  void PlaceRoot() const override;
};

// The nearest canvas on o or above it; nullptr outside any canvas.
Canvas* CanvasOf(const SceneObject& o);

}  // namespace engine::ui
