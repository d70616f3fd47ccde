// zxing-cpp behind the QR decoder port.
//
//   1. the luminance picture, rows top first
//   2. the photo passes
//   3. reading one pass, choosing the code nearest the middle
//   4. the decoder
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
// picture the reader looks at (zxing, or ZBar for one), or, for the grid
// passes, lays the module grid itself and hands zxing a clean drawing of
// it; the reader's format check and error correction decide whether a text
// comes back, so a pass can find a code but never make one up.

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/qrdecode/GreyFilters.h"
#include "platform/qrdecode/GridSampler.h"
#include "platform/qrdecode/QrDecoder.h"
#include "platform/qrdecode/ZbarReader.h"

namespace platform::qrdecode {
namespace {

/* LUMINANCE */

// zxing's own weights, written out so the compiler can vectorise the rows
constexpr std::uint8_t Lum(unsigned r, unsigned g, unsigned b) {
  return static_cast<std::uint8_t>((306u * r + 601u * g + 117u * b + 0x200u) >> 10);
}
static_assert(Lum(255, 255, 255) == ZXing::RGBToLum(255, 255, 255) && Lum(17, 200, 99) == ZXing::RGBToLum(17, 200, 99) &&
              Lum(255, 0, 0) == ZXing::RGBToLum(255, 0, 0) && Lum(0, 0, 255) == ZXing::RGBToLum(0, 0, 255));

GreyImage Luminance(const std::uint8_t* rgba, int width, int height, RowOrder rows) {
  GreyImage g{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    const int src = rows == RowOrder::TopFirst ? y : height - 1 - y;
    const std::uint8_t* __restrict p = rgba + static_cast<std::size_t>(src) * width * 4;
    std::uint8_t* __restrict out = g.px.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x)
      out[x] = Lum(p[4 * x], p[4 * x + 1], p[4 * x + 2]);
  }
  return g;
}

/* PHOTO PASSES */

enum class Reader { Zxing, Zbar, Grid };

struct Pass {
  GreyImage (*make)(const GreyImage&);
  ZXing::Binarizer binarizer = ZXing::Binarizer::LocalAverage;
  // Where the pass's picture lies in the original, to place its codes: its
  // size over the original's, and whether it is the middle (EnlargeMiddle).
  float zoomX = 1, zoomY = 1;
  bool middle = false;
  Reader reader = Reader::Zxing;
  // zxing's slower row-by-row search; a pass whose picture is already mended
  // rarely needs it.
  bool harder = false;
  int zbarDensity = 1;  // ZBar scans every n-th row and column
};

// In order of codes found per millisecond on phone photos: what is found
// early spares every later pass.
const Pass kPhotoPasses[] = {
    // bent, crumpled, glared or blurred, with finders still to be seen: our
    // own grid sampler, on darker mid-tones (a washed-out code's modules
    // stand out from the paper again)
    {[](const GreyImage& g) { return ApplyCurve(g, 3.0); }, {}, 1, 1, false, Reader::Grid},
    // washed out by light: much darker mid-tones
    {[](const GreyImage& g) { return ApplyCurve(g, 3.0); }},
    // in the dark or in shadow: lighter mid-tones
    {[](const GreyImage& g) { return ApplyCurve(g, 0.5); }, {}, 1, 1, false, Reader::Zxing, true},
    // very dark, or a bright spot beside a washed-out code: levels from the
    // picture's histogram, the brightest third white
    {[](const GreyImage& g) { return StretchLevels(g, 0.02, 0.7); }},
    // seen at a slant from below or above, in bright light: rows squeezed
    // together so the modules are square again, mid-tones darker
    {[](const GreyImage& g) { return ApplyCurve(Shrink(g, 1, 2), 2.0); }, {}, 1, 0.5f},
    // small, where the player aims: the middle enlarged, mid-tones darker
    {[](const GreyImage& g) { return ApplyCurve(EnlargeMiddle(g), 2.0); }, {}, 2, 2, true},
    // washed out, glare, bright spots: a third of the size, mid-tones much
    // darker, read by ZBar, whose reader copes with glare and damaged
    // corners that zxing's binarizers lose; the shrinking evens out noise
    // and pays for the second reader
    {[](const GreyImage& g) { return ApplyCurve(Shrink(g, 3, 3), 3.0); }, {}, 1 / 3.f, 1 / 3.f, false, Reader::Zbar},
    // uneven light over a noisy picture, or very dark and grainy: local
    // contrast at half size, cut in the middle
    {[](const GreyImage& g) { return NormaliseContrast(Shrink(g, 2, 2), 10); }, ZXing::Binarizer::FixedThreshold, 0.5f, 0.5f},
};

/* READING */

struct Found {
  std::string text;
  double distance;  // of the code's centre from the picture's middle, in original pixels
  double x = 0, y = 0;  // the centre in the pass's picture
};

// A sampled grid drawn as a clean printed code and handed to zxing, whose
// decoder checks the format and mends what its error correction can: a
// grid that is no code, or too broken, gives nothing.
std::optional<std::string> ReadGrid(const SampledGrid& grid) {
  constexpr int kScale = 3, kQuiet = 4;
  const int side = (grid.size + 2 * kQuiet) * kScale;
  std::vector<std::uint8_t> px(std::size_t(side) * side, 255);
  for (int r = 0; r < grid.size; ++r)
    for (int c = 0; c < grid.size; ++c)
      if (grid.dark[std::size_t(r) * grid.size + c])
        for (int dy = 0; dy < kScale; ++dy)
          std::fill_n(px.begin() + std::ptrdiff_t((r + kQuiet) * kScale + dy) * side + (c + kQuiet) * kScale, kScale,
                      std::uint8_t{0});
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setIsPure(true);
  hints.setTryHarder(false);
  hints.setTryRotate(false);
  hints.setTryDownscale(false);
  hints.setBinarizer(ZXing::Binarizer::FixedThreshold);
  for (const auto& r : ZXing::ReadBarcodes({px.data(), side, side, ZXing::ImageFormat::Lum}, hints))
    if (r.isValid() && !r.isMirrored()) return r.text();
  return std::nullopt;
}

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
    const Pass firstLook{nullptr, ZXing::Binarizer::LocalAverage, 1, 1, false, Reader::Zxing, _options.tryHarder};
    if (auto text = Read(lum, firstLook, true, width, height)) return text;
    if (_options.photoPasses)
      for (const auto& pass : kPhotoPasses)
        if (auto text = Read(pass.make ? pass.make(lum) : lum, pass, false, width, height)) return text;
    if (!_options.tryInverted) return std::nullopt;
    return Read(Invert(lum), firstLook, true, width, height);
  }

 private:
  // Every code the pass shows; the one nearest the middle of the picture wins,
  // since a child aims at the card they mean.
  std::optional<std::string> Read(const GreyImage& g, const Pass& pass, bool first, int width, int height) const {
    // From the pass's picture back to the original, centred on its middle.
    auto distance = [&](double x, double y) {
      return std::hypot(x / pass.zoomX + (pass.middle ? width / 4 : 0) - width / 2.0,
                        y / pass.zoomY + (pass.middle ? height / 4 : 0) - height / 2.0);
    };
    std::vector<Found> found;
    if (pass.reader == Reader::Zbar) {
      // ZBar gives the stored bytes; zxing would have named their character
      // set, so only text that is UTF-8 as it stands is taken.
      for (auto& c : ReadWithZbar(g, pass.zbarDensity))
        if (!c.mirrored && ValidUtf8(c.bytes)) found.push_back({std::move(c.bytes), distance(c.x, c.y)});
      return Nearest(found);
    }
    if (pass.reader == Reader::Grid) {
      for (const auto& grid : SampleGrids(g)) {
        // a code already read is not read again from its other grids
        const bool known = std::any_of(found.begin(), found.end(), [&](const Found& f) {
          return std::hypot(f.x - grid.x, f.y - grid.y) < grid.reach;
        });
        if (known) continue;
        if (auto text = ReadGrid(grid)) found.push_back({std::move(*text), distance(grid.x, grid.y), grid.x, grid.y});
      }
      return Nearest(found);
    }
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(pass.harder);
    // Turning the picture only matters to the first look; the passes read
    // codes at any angle anyway and would pay for it on every photo.
    hints.setTryRotate(first && _options.tryRotate);
    hints.setTryDownscale(first);
    hints.setBinarizer(pass.binarizer);
    for (const auto& r : ZXing::ReadBarcodes({g.px.data(), g.width, g.height, ZXing::ImageFormat::Lum}, hints)) {
      // A mirrored code is not a printed code seen from the front.
      if (!r.isValid() || r.isMirrored()) continue;
      double cx = 0, cy = 0;
      for (const auto& p : r.position()) cx += p.x, cy += p.y;
      found.push_back({r.text(), distance(cx / 4, cy / 4)});
    }
    return Nearest(found);
  }

  DecoderOptions _options;
};

QrDecoderPtr CreateZxingDecoder(const DecoderOptions& options) {
  return std::make_shared<ZxingDecoder>(options);
}

}  // namespace platform::qrdecode
