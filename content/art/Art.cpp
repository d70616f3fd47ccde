#include "content/art/Art.h"

#include <string>

namespace kelvorn::content {

engine::TexturePtr Sprite(std::string_view) { return nullptr; }

}  // namespace kelvorn::content
