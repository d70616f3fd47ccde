#pragma once
// A flat textured rectangle in the world: centred on its object, lying in
// the object's local x-y plane, size in local units (so the object's scale
// applies too). Its front faces the object's -z, towards a camera that looks
// along +z at it; the texture's u runs along local +x, v along local +y.

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {

class QuadRenderer : public Component {
 public:
  TexturePtr texture;           // none: a plain rectangle of color
  Color color = Color::White(); // tint and alpha
  Vec2 size{1, 1};
  Rect uvRect{0, 0, 1, 1};      // part of the texture shown
  bool doubleSided = true;      // false: invisible from behind
  MaterialPtr material;         // named values of the drawing, shared with other renderers; may be none
};

}  // namespace engine
