// zxing-cpp behind the QR decoder port.
//
// The port builds the luminance picture itself: that is where the rows are
// put top first (zxing reads rows top first, so a bottom-first picture handed
// over as it is would be read mirrored) and where the inverted retry comes
// from, since this zxing-cpp has no switch for it.

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/qrdecode/QrDecoder.h"

namespace platform::qrdecode {
namespace {

class ZxingDecoder final : public QrDecoder {
 public:
  explicit ZxingDecoder(const DecoderOptions& options) : _tryInverted(options.tryInverted) {
    _hints.setFormats(ZXing::BarcodeFormat::QRCode);
    _hints.setTryRotate(options.tryRotate);
    _hints.setTryHarder(options.tryHarder);
    _hints.setMaxNumberOfSymbols(1);
  }

  std::optional<std::string> Decode(const std::uint8_t* rgba, int width, int height,
                                    RowOrder rows) const override {
    if (rgba == nullptr || width <= 0 || height <= 0)
      throw std::invalid_argument("QR decode: empty picture");
    std::vector<std::uint8_t> lum(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      const int src = rows == RowOrder::TopFirst ? y : height - 1 - y;
      const std::uint8_t* p = rgba + static_cast<std::size_t>(src) * width * 4;
      std::uint8_t* out = lum.data() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x, p += 4) out[x] = ZXing::RGBToLum(p[0], p[1], p[2]);
    }
    if (auto text = Read(lum, width, height)) return text;
    if (!_tryInverted) return std::nullopt;
    for (auto& v : lum) v = static_cast<std::uint8_t>(255 - v);
    return Read(lum, width, height);
  }

 private:
  std::optional<std::string> Read(const std::vector<std::uint8_t>& lum, int width, int height) const {
    ZXing::ImageView view(lum.data(), width, height, ZXing::ImageFormat::Lum);
    ZXing::Result result = ZXing::ReadBarcode(view, _hints);
    if (!result.isValid()) return std::nullopt;
    return result.text();
  }

  ZXing::DecodeHints _hints;  // read only after construction
  bool _tryInverted;
};

std::mutex g_factoryMutex;
DecoderFactory g_factory;

}  // namespace

QrDecoderPtr CreateZxingDecoder(const DecoderOptions& options) {
  return std::make_shared<ZxingDecoder>(options);
}

QrDecoderPtr CreateDecoder(const DecoderOptions& options) {
  DecoderFactory factory;
  {
    std::lock_guard lock(g_factoryMutex);
    factory = g_factory;
  }
  return factory ? factory(options) : CreateZxingDecoder(options);
}

DecoderFactory SetDecoderFactory(DecoderFactory factory) {
  std::lock_guard lock(g_factoryMutex);
  std::swap(g_factory, factory);
  return factory;
}

}  // namespace platform::qrdecode
