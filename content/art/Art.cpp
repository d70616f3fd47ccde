#include "content/art/Art.h"

#include <string>

#include "engine/resources/Resources.h"

namespace kelvorn::content {

// The resource store caches by file and warns once about a missing one.
engine::TexturePtr Sprite(std::string_view name) {
  return engine::Resources::LoadTexture("Art/" + std::string(name));
}

}  // namespace kelvorn::content
