/*
 * Encodes text into a square of modules with libqrencode, then paints the dark ones black on a
 * white texture, flipping rows on the way because the matrix starts at the top.
 */
#include "platform/qrdecode/QrDraw.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace platform::qrdecode {

std::optional<QrMatrix> EncodeQr(std::string_view text) {
  const std::string s(text);  // the library wants a terminated string
  // Version 0 lets the library pick the smallest code that fits; the pointer frees the result on
  // every return.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(s.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code) return std::nullopt;
  QrMatrix m;
  m.size = code->width;
  m.dark.resize(static_cast<std::size_t>(m.size) * m.size);
  for (std::size_t i = 0; i < m.dark.size(); ++i) m.dark[i] = code->data[i] & 1;  // bit 0: dark module
  return m;
}

engine::TexturePtr DrawQrCode(std::string_view text, int moduleSize, int quietModules) {
  auto m = EncodeQr(text);
  if (!m || moduleSize <= 0 || quietModules < 0) return nullptr;
  // The quiet zone counts on both sides: 21 modules with 4 quiet and 8 pixels each give 29 * 8 =
  // 232 pixels.
  const int modules = m->size + 2 * quietModules;
  const int side = modules * moduleSize;
  auto tex = std::make_shared<engine::Texture>(side, side);
  tex->Fill(engine::Color::White());
  std::uint8_t* px = tex->data();
  for (int my = 0; my < m->size; ++my)
    for (int mx = 0; mx < m->size; ++mx) {
      if (!m->Dark(mx, my)) continue;
      const int x0 = (mx + quietModules) * moduleSize;
      const int top = (my + quietModules) * moduleSize;  // from the top, as printed
      for (int dy = 0; dy < moduleSize; ++dy) {
        // With side 232 and top 32, the first pixel row lands in row 199.
        const int row = side - 1 - (top + dy);  // texture rows count from the bottom
        std::uint8_t* p = px + (static_cast<std::size_t>(row) * side + x0) * 4;
        // Alpha keeps the value the fill wrote.
        for (int dx = 0; dx < moduleSize; ++dx, p += 4) p[0] = p[1] = p[2] = 0;
      }
    }
  tex->Apply();
  return tex;
}

}  // namespace platform::qrdecode
