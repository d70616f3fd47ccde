#pragma once
// Keeps the RectTransform of its object at an aspect ratio (width / height).
// The layout always reads the adjusted size; the adjusted anchors and size
// delta are also written back into the RectTransform when it becomes active
// and after every LateUpdate. A ratio of 0 or less adjusts nothing.

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

enum class AspectMode {
  None,                 // leave the rectangle alone
  WidthControlsHeight,  // height := width / ratio
  HeightControlsWidth,  // width := height * ratio
  FitInParent,          // the largest rectangle of the ratio inside the parent
  EnvelopeParent,       // the smallest rectangle of the ratio covering the parent
};

class AspectRatioFitter : public Component {
 public:
  AspectMode aspectMode = AspectMode::None;
  float aspectRatio = 1;

  void Apply();  // write the adjusted anchors and size delta into the RectTransform now

 protected:
  void OnEnable() override { Apply(); }
  void LateUpdate() override { Apply(); }

 private:
  friend class RectTransform;
  RectTransform::Layout Adjust(RectTransform::Layout l, Vec2 parentSize) const;
};

}  // namespace engine::ui
