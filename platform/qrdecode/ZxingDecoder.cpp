// zxing-cpp behind the QR decoder port.
//
//   1. the luminance picture, rows top first
//   2. the photo passes
//   3. reading one pass, choosing the code nearest the middle
//   4. the decoder and the factory
//
// The port builds the luminance picture itself: that is where the rows are
// put top first (zxing reads rows top first, so a bottom-first picture handed
// over as it is would be read mirrored) and where the inverted retry comes
// from, since this zxing-cpp has no switch for it.
//
// A phone photo of a printed code is often unreadable as it is: washed out
// by light, in the dark, small, seen at a slant. When the picture as it is
// gives nothing, it is read again through a few passes, each undoing one kind of
// trouble, cheapest and most often useful first. Every pass only changes the
// picture zxing looks at; its error correction decides whether a text comes
// back, so a pass can find a code but never make one up.

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/qrdecode/GreyFilters.h"
#include "platform/qrdecode/QrDecoder.h"

namespace platform::qrdecode {
namespace {

/* LUMINANCE */

GreyImage Luminance(const std::uint8_t* rgba, int width, int height, RowOrder rows) {
  GreyImage g{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    const int src = rows == RowOrder::TopFirst ? y : height - 1 - y;
    const std::uint8_t* p = rgba + static_cast<std::size_t>(src) * width * 4;
    std::uint8_t* out = g.px.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x, p += 4) out[x] = ZXing::RGBToLum(p[0], p[1], p[2]);
  }
  return g;
}

/* PHOTO PASSES */

struct Pass {
  GreyImage (*make)(const GreyImage&);
  ZXing::Binarizer binarizer;
  // Where the pass's picture lies in the original, to place its codes: its
  // size over the original's, and whether it is the middle (EnlargeMiddle).
  float zoomX = 1, zoomY = 1;
  bool middle = false;
};

// In order: cheap and often useful first.
const Pass kPhotoPasses[] = {
    // washed out by light, glare or bright spots: much darker mid-tones
    {[](const GreyImage& g) { return ApplyCurve(g, 3.0); }, ZXing::Binarizer::LocalAverage},
    // in the dark or in shadow: lighter mid-tones
    {[](const GreyImage& g) { return ApplyCurve(g, 0.5); }, ZXing::Binarizer::LocalAverage},
    // lightly washed out: darker mid-tones
    {[](const GreyImage& g) { return ApplyCurve(g, 2.0); }, ZXing::Binarizer::LocalAverage},
    // seen at a slant from below or above, in bright light: rows squeezed
    // together so the modules are square again, mid-tones darker
    {[](const GreyImage& g) { return ApplyCurve(Shrink(g, 1, 2), 2.0); }, ZXing::Binarizer::LocalAverage, 1, 0.5f},
    // small, where the player aims: the middle enlarged, mid-tones darker
    {[](const GreyImage& g) { return ApplyCurve(EnlargeMiddle(g), 2.0); }, ZXing::Binarizer::LocalAverage, 2, 2, true},
    // uneven light over a noisy picture, or very dark: local contrast at
    // half size, cut in the middle
    {[](const GreyImage& g) { return NormaliseContrast(Shrink(g, 2, 2), 10); }, ZXing::Binarizer::FixedThreshold, 0.5f, 0.5f},
};

/* READING */

struct Found {
  std::string text;
  double distance;  // of the code's centre from the picture's middle, in original pixels
};

std::optional<std::string> Nearest(const std::vector<Found>& found) {
  if (found.empty()) return std::nullopt;
  const Found* best = &found.front();
  for (const auto& f : found)
    if (f.distance < best->distance) best = &f;
  return best->text;
}

}  // namespace

class ZxingDecoder final : public QrDecoder {
 public:
  explicit ZxingDecoder(const DecoderOptions& options) : _options(options) {}

  std::optional<std::string> Decode(const std::uint8_t* rgba, int width, int height,
                                    RowOrder rows) const override {
    if (rgba == nullptr || width <= 0 || height <= 0)
      throw std::invalid_argument("QR decode: empty picture");
    const GreyImage lum = Luminance(rgba, width, height, rows);
    if (auto text = Read(lum, {nullptr, ZXing::Binarizer::LocalAverage}, true, width, height)) return text;
    if (_options.photoPasses)
      for (const auto& pass : kPhotoPasses)
        if (auto text = Read(pass.make(lum), pass, false, width, height)) return text;
    if (!_options.tryInverted) return std::nullopt;
    return Read(Invert(lum), {nullptr, ZXing::Binarizer::LocalAverage}, true, width, height);
  }

 private:
  // Every code the pass shows; the one nearest the middle of the picture wins,
  // since a child aims at the card they mean.
  std::optional<std::string> Read(const GreyImage& g, const Pass& pass, bool first, int width, int height) const {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(_options.tryHarder);
    // Turning the picture only matters to the first look; the passes read
    // codes at any angle anyway and would pay for it on every photo.
    hints.setTryRotate(first && _options.tryRotate);
    hints.setTryDownscale(first);
    hints.setBinarizer(pass.binarizer);
    std::vector<Found> found;
    for (const auto& r : ZXing::ReadBarcodes({g.px.data(), g.width, g.height, ZXing::ImageFormat::Lum}, hints)) {
      // A mirrored code is not a printed code seen from the front.
      if (!r.isValid() || r.isMirrored()) continue;
      double cx = 0, cy = 0;
      for (const auto& p : r.position()) cx += p.x, cy += p.y;
      cx = cx / 4 / pass.zoomX + (pass.middle ? width / 4 : 0) - width / 2.0;
      cy = cy / 4 / pass.zoomY + (pass.middle ? height / 4 : 0) - height / 2.0;
      found.push_back({r.text(), std::hypot(cx, cy)});
    }
    return Nearest(found);
  }

  DecoderOptions _options;
};

namespace {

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
