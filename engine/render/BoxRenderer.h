#pragma once
// A solid coloured box in the world, centred on its object (plus center),
// size in local units, turned and scaled with the object. Faces may be
// shaded by a fixed light so the edges read.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class BoxRenderer : public Component {
 public:
  Color color = Color::White();
  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};
  bool shaded = false;  // darkens faces turned away from a light above, behind the viewer
};

}  // namespace engine
