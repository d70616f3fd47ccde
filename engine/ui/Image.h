#pragma once
// A picture drawn in its rectangle, tinted by color.

#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

class Image : public Graphic {
 public:
  std::shared_ptr<Texture> sprite;  // none: a plain rectangle of color
  bool preserveAspect = false;      // draw the sprite at its own ratio, centred in the rectangle

  // Where the picture goes on screen: the world rectangle, narrowed to the
  // sprite's ratio when preserveAspect is set.
  Rect DrawRect() const;
  bool Draws() const override;  // DrawRect has an area
};

}  // namespace engine::ui
