#pragma once
// Pictures of the game's frame (splash, logos, bars, icons), built from the
// SVG sources beside this file into the asset folder. A missing picture
// gives null, and the element draws as its plain colour.

#include <string_view>

#include "engine/render/Texture.h"

namespace kelvorn::content {

engine::TexturePtr Sprite(std::string_view name);  // "Splash" → Art/Splash

}  // namespace kelvorn::content
