#include "platform/qrdecode/ZbarReader.h"

#include <zbar.h>

#include <memory>

namespace platform::qrdecode {

std::vector<ZbarCode> ReadWithZbar(const GreyImage& g, int density) {
  using namespace zbar;
  std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(
      zbar_image_scanner_create(), &zbar_image_scanner_destroy);
  zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  // The bytes as they are: ZBar's guess of a character set turns UTF-8 into
  // something else.
  zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
  zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_X_DENSITY, density);
  zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_Y_DENSITY, density);
  std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> image(zbar_image_create(), &zbar_image_destroy);
  zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image.get(), static_cast<unsigned>(g.width), static_cast<unsigned>(g.height));
  zbar_image_set_data(image.get(), g.px.data(), g.px.size(), nullptr);  // ZBar only reads it
  std::vector<ZbarCode> codes;
  if (zbar_scan_image(scanner.get(), image.get()) <= 0) return codes;
  for (auto* s = zbar_image_first_symbol(image.get()); s; s = zbar_symbol_next(s)) {
    if (zbar_symbol_get_type(s) != ZBAR_QRCODE) continue;
    ZbarCode c{std::string(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s))};
    // ZBar gives the corners from the code's top left down its left side
    // and round: seen from the front (rows top first) they turn one way,
    // in a mirror the other, whatever the code's angle.
    const unsigned n = zbar_symbol_get_loc_size(s);
    double area = 0;
    for (unsigned i = 0; i < n; ++i) {
      const double x = zbar_symbol_get_loc_x(s, i), y = zbar_symbol_get_loc_y(s, i);
      const double nx = zbar_symbol_get_loc_x(s, (i + 1) % n), ny = zbar_symbol_get_loc_y(s, (i + 1) % n);
      c.x += x, c.y += y;
      area += x * ny - nx * y;
    }
    if (n > 0) c.x /= n, c.y /= n;
    c.mirrored = area > 0;
    codes.push_back(std::move(c));
  }
  return codes;
}

bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
    if (n == 4 || i + n >= s.size() + (n == 0)) return false;
    for (std::size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace platform::qrdecode
