#pragma once
// Two readers the port's results are checked against: zxing-cpp as it comes
// (try harder, try rotate, no passes of ours) and ZBar. Both read every code
// of a grey picture and return their texts.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace kelvorn::codes {

// A grey picture, rows top first, as both readers take it.
struct GreyPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> px;
};

GreyPicture ToGrey(const engine::Texture& texture);
// The texture as 8-bit RGBA, rows bottom first (what the port takes).
std::vector<std::uint8_t> ToRgba(const engine::Texture& texture);

std::vector<std::string> ReadWithPlainZxing(const GreyPicture& picture);
std::vector<std::string> ReadWithZbar(const GreyPicture& picture);

}  // namespace kelvorn::codes
