/*
 * Converts textures into the pixel layouts the readers take, and reads grey pictures with
 * zxing-cpp.
 */
#include "apps/codes/ReferenceReaders.h"

// Has to come before the ZXing header, where it makes text() return UTF-8 in a std::string.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace kelvorn::codes {

GreyPicture ToGrey(const engine::Texture& t) {
  GreyPicture g{t.width(), t.height(), std::vector<std::uint8_t>(static_cast<std::size_t>(t.width()) * t.height())};
  const int ch = t.channels();
  for (int y = 0; y < t.height(); ++y) {
    // Textures hold the bottom row first, so the rows are taken in reverse: with a height of 3,
    // output row 0 comes from row 2.
    const std::uint8_t* p = t.data() + static_cast<std::size_t>(t.height() - 1 - y) * t.width() * ch;
    std::uint8_t* out = g.px.data() + static_cast<std::size_t>(y) * t.width();
    for (int x = 0; x < t.width(); ++x, p += ch) out[x] = ZXing::RGBToLum(p[0], p[1], p[2]);
  }
  return g;
}

std::vector<std::uint8_t> ToRgba(const engine::Texture& t) {
  // RGBA8 is copied as it is; any other format is read below as three bytes a pixel and made
  // opaque.
  if (t.format() == engine::TextureFormat::RGBA8) return {t.data(), t.data() + t.byteSize()};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(t.width()) * t.height() * 4);
  const std::uint8_t* p = t.data();
  for (std::size_t i = 0; i < out.size(); i += 4, p += 3) {
    out[i] = p[0];
    out[i + 1] = p[1];
    out[i + 2] = p[2];
    out[i + 3] = 255;
  }
  return out;
}

std::vector<std::string> ReadWithPlainZxing(const GreyPicture& g) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true).setTryRotate(true);
  std::vector<std::string> texts;
  for (const auto& r : ZXing::ReadBarcodes({g.px.data(), g.width, g.height, ZXing::ImageFormat::Lum}, hints))
    if (r.isValid()) texts.push_back(r.text());
  return texts;
}

}  // namespace kelvorn::codes
