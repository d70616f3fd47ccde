// ZBar apart from zxing-cpp: their headers do not build in one file.

#include <zbar.h>

#include <memory>

#include "apps/codes/ReferenceReaders.h"

namespace kelvorn::codes {

std::vector<std::string> ReadWithZbar(const GreyPicture& g) {
  std::unique_ptr<zbar::zbar_image_scanner_t, decltype(&zbar::zbar_image_scanner_destroy)> scanner(
      zbar::zbar_image_scanner_create(), &zbar::zbar_image_scanner_destroy);
  // ZBAR_NONE applies the setting to all code types, so this must come before QR is switched on.
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  std::unique_ptr<zbar::zbar_image_t, decltype(&zbar::zbar_image_destroy)> image(zbar::zbar_image_create(),
                                                                               &zbar::zbar_image_destroy);
  // Y800 is one grey byte per pixel, the layout of g.px.
  zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image.get(), static_cast<unsigned>(g.width), static_cast<unsigned>(g.height));
  // Without a cleanup handler the pixels stay owned by g, which outlives the image.
  zbar::zbar_image_set_data(image.get(), g.px.data(), g.px.size(), nullptr);  // ZBar only reads it
  std::vector<std::string> texts;
  // 0 means no codes and a negative value an error; both give an empty list.
  if (zbar::zbar_scan_image(scanner.get(), image.get()) > 0)
    for (auto* s = zbar::zbar_image_first_symbol(image.get()); s; s = zbar::zbar_symbol_next(s))
      texts.emplace_back(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
  return texts;
}

}  // namespace kelvorn::codes
