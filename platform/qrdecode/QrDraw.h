#pragma once
// Drawing QR codes (libqrencode): for the virtual camera, tests, benchmarks
// and printable code sheets.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/render/Texture.h"

namespace platform::qrdecode {

// The modules of a QR code, row 0 at the top as printed.
struct QrMatrix {
  int size = 0;                     // modules per side
  std::vector<std::uint8_t> dark;   // size * size, 1 = dark
  bool Dark(int x, int y) const { return dark[static_cast<std::size_t>(y) * size + x] != 0; }
};

// Byte mode (contents are case-sensitive), error correction level M.
// Nothing when the text does not fit in a QR code.
std::optional<QrMatrix> EncodeQr(std::string_view text);

// The code upright as an RGBA texture (rows bottom first): moduleSize pixels
// per module, a light quiet zone of quietModules modules on every side.
// nullptr when the text cannot be encoded.
engine::TexturePtr DrawQrCode(std::string_view text, int moduleSize = 8, int quietModules = 4);

}  // namespace platform::qrdecode
