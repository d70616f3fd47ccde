// ZBar alone behind the QR decoder port: the browser build's decoder, where
// zxing-cpp cannot be built. The same contract as the zxing decoder: rows in
// the stated order, codes at any angle (ZBar's scan finds them turned), the
// inverted retry, the photo passes for what the first look misses, the code
// nearest the middle when several show, mirrored codes refused.

#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/qrdecode/GreyFilters.h"
#include "platform/qrdecode/QrDecoder.h"
#include "platform/qrdecode/ZbarReader.h"

namespace platform::qrdecode {
namespace {

GreyImage Luminance(const std::uint8_t* rgba, int width, int height, RowOrder rows) {
  GreyImage g{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    const int src = rows == RowOrder::TopFirst ? y : height - 1 - y;
    const std::uint8_t* p = rgba + static_cast<std::size_t>(src) * width * 4;
    std::uint8_t* out = g.px.data() + static_cast<std::size_t>(y) * width;
    // Rec. 601 weights in fixed point, as the desktop decoder's luminance.
    for (int x = 0; x < width; ++x, p += 4)
      out[x] = static_cast<std::uint8_t>((306 * p[0] + 601 * p[1] + 117 * p[2] + 0x200) >> 10);
  }
  return g;
}

struct Pass {
  GreyImage (*make)(const GreyImage&);
  float zoomX = 1, zoomY = 1;  // the pass's picture size over the original's
  bool middle = false;         // the pass shows the middle enlarged
  int density = 1;             // ZBar scans every n-th row and column
};

// The desktop decoder's passes, read by ZBar; cheapest and most often useful first.
const Pass kPhotoPasses[] = {
    {[](const GreyImage& g) { return ApplyCurve(Shrink(g, 3, 3), 3.0); }, 1 / 3.f, 1 / 3.f},
    {[](const GreyImage& g) { return ApplyCurve(g, 3.0); }},
    {[](const GreyImage& g) { return ApplyCurve(g, 0.5); }},
    {[](const GreyImage& g) { return ApplyCurve(EnlargeMiddle(g), 2.0); }, 2, 2, true},
    {[](const GreyImage& g) { return ApplyCurve(Shrink(g, 1, 2), 2.0); }, 1, 0.5f},
    {[](const GreyImage& g) { return ApplyCurve(Shrink(g, 2, 2), 2.0); }, 0.5f, 0.5f, false, 2},
    {[](const GreyImage& g) { return StretchLevels(g, 0.02, 0.7); }},
    {[](const GreyImage& g) { return NormaliseContrast(Shrink(g, 2, 2), 10); }, 0.5f, 0.5f},
};

class ZbarDecoder final : public QrDecoder {
 public:
  explicit ZbarDecoder(const DecoderOptions& options) : _options(options) {}

  std::optional<std::string> Decode(const std::uint8_t* rgba, int width, int height,
                                    RowOrder rows) const override {
    if (rgba == nullptr || width <= 0 || height <= 0)
      throw std::invalid_argument("QR decode: empty picture");
    const GreyImage lum = Luminance(rgba, width, height, rows);
    const Pass asItIs{nullptr};
    if (auto text = Read(lum, asItIs, width, height)) return text;
    if (_options.photoPasses)
      for (const auto& pass : kPhotoPasses)
        if (auto text = Read(pass.make(lum), pass, width, height)) return text;
    if (!_options.tryInverted) return std::nullopt;
    return Read(Invert(lum), asItIs, width, height);
  }

 private:
  // The code nearest the middle of the picture wins: a child aims at the card they mean.
  static std::optional<std::string> Read(const GreyImage& g, const Pass& pass, int width, int height) {
    std::optional<std::string> best;
    double bestDistance = 0;
    for (auto& c : ReadWithZbar(g, pass.density)) {
      if (c.mirrored || !ValidUtf8(c.bytes)) continue;
      const double d = std::hypot(c.x / pass.zoomX + (pass.middle ? width / 4 : 0) - width / 2.0,
                                  c.y / pass.zoomY + (pass.middle ? height / 4 : 0) - height / 2.0);
      if (!best || d < bestDistance) best = std::move(c.bytes), bestDistance = d;
    }
    return best;
  }

  DecoderOptions _options;
};

}  // namespace

QrDecoderPtr CreateZbarDecoder(const DecoderOptions& options) { return std::make_shared<ZbarDecoder>(options); }

}  // namespace platform::qrdecode
