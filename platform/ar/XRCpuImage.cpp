#include "platform/ar/XRCpuImage.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace platform::ar {
namespace {

bool Same(const XRCpuImage::ConversionParams& a, const XRCpuImage::ConversionParams& b) {
  return a.inputRect.x == b.inputRect.x && a.inputRect.y == b.inputRect.y && a.inputRect.width == b.inputRect.width &&
         a.inputRect.height == b.inputRect.height && a.outputDimensions.x == b.outputDimensions.x &&
         a.outputDimensions.y == b.outputDimensions.y && a.outputFormat == b.outputFormat &&
         a.transformation == b.transformation;
}

// A camera that stands still hands out the same frame again and again, and
// the QR bridge converts each one: the last result is kept and copied.
struct LastConversion {
  std::mutex mutex;
  std::weak_ptr<const std::vector<std::uint8_t>> source;
  XRCpuImage::ConversionParams params;
  std::vector<std::uint8_t> output;
};
LastConversion& Last() {
  static LastConversion last;
  return last;
}

}  // namespace

XRCpuImage::XRCpuImage(std::shared_ptr<const std::vector<std::uint8_t>> rgbaTopFirst, int width, int height,
                       double timestamp)
    : _pixels(std::move(rgbaTopFirst)), _width(width), _height(height), _timestamp(timestamp) {
  if (_pixels && (width <= 0 || height <= 0 || _pixels->size() < static_cast<std::size_t>(width) * height * 4))
    throw std::invalid_argument("CPU image: pixel store smaller than its size");
}

XRCpuImage::XRCpuImage(XRCpuImage&& o) noexcept
    : _pixels(std::move(o._pixels)), _width(o._width), _height(o._height), _timestamp(o._timestamp) {
  o.Dispose();
}

XRCpuImage& XRCpuImage::operator=(XRCpuImage&& o) noexcept {
  if (this != &o) {
    _pixels = std::move(o._pixels);
    _width = o._width;
    _height = o._height;
    _timestamp = o._timestamp;
    o.Dispose();
  }
  return *this;
}

void XRCpuImage::Dispose() {
  _pixels.reset();
  _width = _height = 0;
}

std::size_t XRCpuImage::GetConvertedDataSize(const ConversionParams& p) const {
  const RectInt& r = p.inputRect;
  if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x + r.width > _width || r.y + r.height > _height)
    throw std::invalid_argument("CPU image conversion: input rectangle outside the image");
  if (p.outputDimensions.x <= 0 || p.outputDimensions.y <= 0 || p.outputDimensions.x > r.width ||
      p.outputDimensions.y > r.height)
    throw std::invalid_argument("CPU image conversion: output size must be 1 to the input rectangle's");
  const std::size_t channels = p.outputFormat == Format::RGBA32 ? 4 : 3;
  return static_cast<std::size_t>(p.outputDimensions.x) * p.outputDimensions.y * channels;
}

void XRCpuImage::Convert(const ConversionParams& p, std::uint8_t* destination, std::size_t bytes) const {
  if (!_pixels) throw std::logic_error("CPU image conversion: the image has been disposed");
  const std::size_t needed = GetConvertedDataSize(p);
  if (!destination || bytes < needed)
    throw std::invalid_argument("CPU image conversion: buffer of " + std::to_string(bytes) + " bytes, needs " +
                                std::to_string(needed));
  LastConversion& last = Last();
  {
    std::lock_guard lock(last.mutex);
    if (last.source.lock() == _pixels && Same(last.params, p) && last.output.size() == needed) {
      std::memcpy(destination, last.output.data(), needed);
      return;
    }
  }
  const RectInt& r = p.inputRect;
  const int ow = p.outputDimensions.x, oh = p.outputDimensions.y;
  const int channels = p.outputFormat == Format::RGBA32 ? 4 : 3;
  const bool mirrorX = (static_cast<std::uint32_t>(p.transformation) & 1u) != 0;
  const bool mirrorY = (static_cast<std::uint32_t>(p.transformation) & 2u) != 0;

  // Each output pixel averages the block of input pixels it covers.
  std::vector<int> x0(ow), x1(ow);
  for (int i = 0; i < ow; ++i) {
    x0[i] = r.x + static_cast<int>(static_cast<long long>(i) * r.width / ow);
    x1[i] = std::max(x0[i] + 1, r.x + static_cast<int>(static_cast<long long>(i + 1) * r.width / ow));
  }
  const std::uint8_t* src = _pixels->data();
  const std::size_t stride = static_cast<std::size_t>(_width) * 4;
  if (ow * 2 == r.width && oh * 2 == r.height && channels == 4 && !mirrorX) {
    // Exact halves to RGBA, the decoders' request every frame: each 2 x 2
    // block rounded as below, two output pixels at a time.
    using U8x8 = std::uint8_t __attribute__((vector_size(8)));
    using U8x16 = std::uint8_t __attribute__((vector_size(16)));
    using U16x8 = std::uint16_t __attribute__((vector_size(16)));
    using U16x16 = std::uint16_t __attribute__((vector_size(32)));
    for (int oy = 0; oy < oh; ++oy) {
      const std::uint8_t* a = src + static_cast<std::size_t>(r.y + 2 * oy) * stride + static_cast<std::size_t>(r.x) * 4;
      const std::uint8_t* b = a + stride;
      std::uint8_t* out = destination + static_cast<std::size_t>(mirrorY ? oh - 1 - oy : oy) * ow * 4;
      int ox = 0;
      for (; ox + 2 <= ow; ox += 2, a += 16, b += 16, out += 8) {
        U8x16 ra, rb;
        std::memcpy(&ra, a, 16);
        std::memcpy(&rb, b, 16);
        const U16x16 sum = __builtin_convertvector(ra, U16x16) + __builtin_convertvector(rb, U16x16);
        const U16x8 v = (__builtin_shufflevector(sum, sum, 0, 1, 2, 3, 8, 9, 10, 11) +
                         __builtin_shufflevector(sum, sum, 4, 5, 6, 7, 12, 13, 14, 15) + 2) >> 2;
        const U8x8 bytes = __builtin_convertvector(v, U8x8);
        std::memcpy(out, &bytes, 8);
      }
      for (; ox < ow; ++ox, a += 8, b += 8, out += 4)
        for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4] + 2) / 4);
    }
    std::lock_guard lock(last.mutex);
    last.source = _pixels;
    last.params = p;
    last.output.assign(destination, destination + needed);
    return;
  }
  for (int oy = 0; oy < oh; ++oy) {
    const int y0 = r.y + static_cast<int>(static_cast<long long>(oy) * r.height / oh);
    const int y1 = std::max(y0 + 1, r.y + static_cast<int>(static_cast<long long>(oy + 1) * r.height / oh));
    const int outRow = mirrorY ? oh - 1 - oy : oy;
    std::uint8_t* out = destination + static_cast<std::size_t>(outRow) * ow * channels;
    for (int ox = 0; ox < ow; ++ox) {
      unsigned sum[4] = {0, 0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* s = src + y * stride + static_cast<std::size_t>(x0[ox]) * 4;
        for (int x = x0[ox]; x < x1[ox]; ++x, s += 4) {
          sum[0] += s[0];
          sum[1] += s[1];
          sum[2] += s[2];
          sum[3] += s[3];
        }
      }
      const unsigned n = static_cast<unsigned>((y1 - y0) * (x1[ox] - x0[ox]));
      std::uint8_t* d = out + static_cast<std::size_t>(mirrorX ? ow - 1 - ox : ox) * channels;
      for (int c = 0; c < channels; ++c) d[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
  std::lock_guard lock(last.mutex);
  last.source = _pixels;
  last.params = p;
  last.output.assign(destination, destination + needed);
}

}  // namespace platform::ar
