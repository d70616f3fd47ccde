#pragma once
// A texture drawn in its rectangle, with the part of it to show.

#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;  // none: a plain rectangle of color
  Rect uvRect{0, 0, 1, 1};           // texture coordinates shown, origin bottom left
};

}  // namespace engine::ui
