/*
 * Turns a rectangle of a frame's RGBA pixels into RGBA or RGB bytes of the same or a smaller size,
 * averaged by area and mirrored on request. The constructors check the pixel store against the
 * reported size, and StoredRow and Convert then index it without further checks. Convert validates
 * the request through GetConvertedDataSize, then takes the first way that fits: copying whole
 * blocks, repeating the last result, halving with vectors, or a weighted average over Stretches.
 * The last two leave their output in a single slot that all images of the process share under its
 * mutex.
 */
#include "platform/ar/XRCpuImage.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace platform::ar {
namespace {

// Compares field by field, so a field added to ConversionParams has to be added here too, or a
// request differing only in it would be given the remembered bytes of another.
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
  // Weak, so the slot does not keep a frame's pixels alive. A freed frame locks to null and cannot
  // match a new one at the same address. A match takes for granted that pixels stay unchanged
  // while their pointer lives.
  std::weak_ptr<const std::uint8_t> source;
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
    : _width(width), _height(height), _storedWidth(width), _storedHeight(height), _timestamp(timestamp) {
  // Without a store the image is not valid and Convert throws, though the size passed in is still
  // reported.
  if (!rgbaTopFirst) return;
  if (width <= 0 || height <= 0 || rgbaTopFirst->size() < static_cast<std::size_t>(width) * height * 4)
    throw std::invalid_argument("CPU image: pixel store smaller than its size");
  // Points at the bytes but shares ownership of the vector, which therefore lives as long as the
  // image does.
  _pixels = std::shared_ptr<const std::uint8_t>(rgbaTopFirst, rgbaTopFirst->data());
}

XRCpuImage::XRCpuImage(std::shared_ptr<const std::uint8_t> stored, std::size_t storedBytes, int width, int height,
                       int block, bool bottomFirst, double timestamp)
    : _pixels(std::move(stored)), _width(width), _height(height), _block(block), _bottomFirst(bottomFirst),
      _timestamp(timestamp) {
  if (!_pixels) return;
  if (width <= 0 || height <= 0 || block <= 0) throw std::invalid_argument("CPU image: empty size or block");
  // Rounded up, so a cut block at the edge has a stored pixel too: width 5 with block 2 gives 3
  // stored columns, the last standing for one reported column.
  _storedWidth = (width + block - 1) / block;
  _storedHeight = (height + block - 1) / block;
  if (storedBytes < static_cast<std::size_t>(_storedWidth) * _storedHeight * 4)
    throw std::invalid_argument("CPU image: pixel store smaller than its size");
}

XRCpuImage::XRCpuImage(XRCpuImage&& o) noexcept
    : _pixels(std::move(o._pixels)), _width(o._width), _height(o._height), _block(o._block),
      _storedWidth(o._storedWidth), _storedHeight(o._storedHeight), _bottomFirst(o._bottomFirst),
      _timestamp(o._timestamp) {
  // The pointer has already moved; this zeroes the size, so the source does not go on reporting a
  // frame it no longer has.
  o.Dispose();
}

XRCpuImage& XRCpuImage::operator=(XRCpuImage&& o) noexcept {
  // Without this test, moving an image onto itself would end in Dispose and lose the frame.
  if (this != &o) {
    _pixels = std::move(o._pixels);
    _width = o._width;
    _height = o._height;
    _block = o._block;
    _storedWidth = o._storedWidth;
    _storedHeight = o._storedHeight;
    _bottomFirst = o._bottomFirst;
    _timestamp = o._timestamp;
    o.Dispose();
  }
  return *this;
}

void XRCpuImage::Dispose() {
  _pixels.reset();
  _width = _height = 0;
}

// Takes a stored row, not a reported one, and does not check its range. With 3 rows stored bottom
// first, row 0 is the third in memory.
const std::uint8_t* XRCpuImage::StoredRow(int row) const {
  const int memoryRow = _bottomFirst ? _storedHeight - 1 - row : row;
  return _pixels.get() + static_cast<std::size_t>(memoryRow) * _storedWidth * 4;
}

std::size_t XRCpuImage::GetConvertedDataSize(const ConversionParams& p) const {
  const RectInt& r = p.inputRect;
  if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x + r.width > _width || r.y + r.height > _height)
    throw std::invalid_argument("CPU image conversion: input rectangle outside the image");
  // Output never exceeds the input rectangle, so each output pixel has at least one reported pixel
  // to average.
  if (p.outputDimensions.x <= 0 || p.outputDimensions.y <= 0 || p.outputDimensions.x > r.width ||
      p.outputDimensions.y > r.height)
    throw std::invalid_argument("CPU image conversion: output size must be 1 to the input rectangle's");
  const std::size_t channels = p.outputFormat == Format::RGBA32 ? 4 : 3;
  return static_cast<std::size_t>(p.outputDimensions.x) * p.outputDimensions.y * channels;
}

namespace {

// Which stored pixels an output pixel's stretch of reported ones
// [origin + i * length / out, ...) covers along one axis, and for how many
// reported pixels each: entries start[i] to start[i + 1].
struct Stretches {
  std::vector<int> start, index, weight, count;
  // Example: origin 1, length 5, out 2, block 2. Output 0 covers reported pixels 1 and 2, one each
  // from stored 0 and 1; output 1 covers 3 to 5, one from stored 1 and two from stored 2. So start
  // is 0, 2, 4 and weight is 1, 1, 1, 2.
  Stretches(int origin, int length, int out, int block) : start(out + 1), count(out) {
    for (int i = 0; i < out; ++i) {
      const int a = origin + static_cast<int>(static_cast<long long>(i) * length / out);
      const int b = std::max(a + 1, origin + static_cast<int>(static_cast<long long>(i + 1) * length / out));
      count[i] = b - a;
      start[i] = static_cast<int>(index.size());
      for (int s = a / block; s <= (b - 1) / block; ++s) {
        index.push_back(s);
        weight.push_back(std::min(b, (s + 1) * block) - std::max(a, s * block));
      }
    }
    start[out] = static_cast<int>(index.size());
  }
};

}  // namespace

void XRCpuImage::Convert(const ConversionParams& p, std::uint8_t* destination, std::size_t bytes) const {
  if (!_pixels) throw std::logic_error("CPU image conversion: the image has been disposed");
  // Has to come before the first write, as a bad request must leave the buffer untouched.
  const std::size_t needed = GetConvertedDataSize(p);
  if (!destination || bytes < needed)
    throw std::invalid_argument("CPU image conversion: buffer of " + std::to_string(bytes) + " bytes, needs " +
                                std::to_string(needed));
  const RectInt& r = p.inputRect;
  const int ow = p.outputDimensions.x, oh = p.outputDimensions.y;
  const int channels = p.outputFormat == Format::RGBA32 ? 4 : 3;
  const bool mirrorX = (static_cast<std::uint32_t>(p.transformation) & 1u) != 0;
  const bool mirrorY = (static_cast<std::uint32_t>(p.transformation) & 2u) != 0;
  // Mirroring changes only where a row is written, so the reading order is the same for every
  // transformation.
  auto outRow = [&](int oy) {
    return destination + static_cast<std::size_t>(mirrorY ? oh - 1 - oy : oy) * ow * channels;
  };
  const int k = _block;

  // With block 1 this also takes requests at the rectangle's own size. A rectangle ending in a cut
  // block fails the test and is averaged below. The remembered result is neither used nor replaced
  // here.
  if (r.x % k == 0 && r.y % k == 0 && r.width == ow * k && r.height == oh * k) {
    // Every output pixel is one whole block, whose mean is its stored pixel:
    // the decoders' half-size request of a frame stored at half size.
    for (int oy = 0; oy < oh; ++oy) {
      const std::uint8_t* s = StoredRow(r.y / k + oy) + static_cast<std::size_t>(r.x / k) * 4;
      std::uint8_t* out = outRow(oy);
      if (!mirrorX && channels == 4) {
        std::memcpy(out, s, static_cast<std::size_t>(ow) * 4);
        continue;
      }
      for (int ox = 0; ox < ow; ++ox, s += 4)
        std::memcpy(out + static_cast<std::size_t>(mirrorX ? ow - 1 - ox : ox) * channels, s, channels);
    }
    return;
  }

  LastConversion& last = Last();
  {
    std::lock_guard lock(last.mutex);
    // The copy is made under the lock, since another thread may replace the output. The lock is
    // not held while averaging, so threads can convert at the same time.
    if (last.source.lock() == _pixels && Same(last.params, p) && last.output.size() == needed) {
      std::memcpy(destination, last.output.data(), needed);
      return;
    }
  }
  if (k == 1 && ow * 2 == r.width && oh * 2 == r.height && channels == 4 && !mirrorX) {
    // Exact halves to RGBA, the decoders' request every frame: each 2 x 2
    // block rounded as below, two output pixels at a time.
    using U8x8 = std::uint8_t __attribute__((vector_size(8)));
    using U8x16 = std::uint8_t __attribute__((vector_size(16)));
    using U16x8 = std::uint16_t __attribute__((vector_size(16)));
    using U16x16 = std::uint16_t __attribute__((vector_size(32)));
    for (int oy = 0; oy < oh; ++oy) {
      const std::uint8_t* a = StoredRow(r.y + 2 * oy) + static_cast<std::size_t>(r.x) * 4;
      const std::uint8_t* b = StoredRow(r.y + 2 * oy + 1) + static_cast<std::size_t>(r.x) * 4;
      std::uint8_t* out = outRow(oy);
      int ox = 0;
      // Each step reads four pixels, 16 bytes, from both rows, so it runs only while two output
      // pixels remain.
      for (; ox + 2 <= ow; ox += 2, a += 16, b += 16, out += 8) {
        U8x16 ra, rb;
        std::memcpy(&ra, a, 16);
        std::memcpy(&rb, b, 16);
        const U16x16 sum = __builtin_convertvector(ra, U16x16) + __builtin_convertvector(rb, U16x16);
        // sum holds four columns of four channels; columns 0 and 2 are added to 1 and 3. The
        // largest total, 4 * 255 + 2 = 1022, fits 16 bits. Adding 2 before the shift rounds: 43
        // becomes 45 >> 2 = 11.
        const U16x8 v = (__builtin_shufflevector(sum, sum, 0, 1, 2, 3, 8, 9, 10, 11) +
                         __builtin_shufflevector(sum, sum, 4, 5, 6, 7, 12, 13, 14, 15) + 2) >> 2;
        const U8x8 bytes = __builtin_convertvector(v, U8x8);
        std::memcpy(out, &bytes, 8);
      }
      // Finishes the last pixel of an odd output width with the same rounding, so it matches its
      // neighbours.
      for (; ox < ow; ++ox, a += 8, b += 8, out += 4)
        for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4] + 2) / 4);
    }
  } else {
    // Each output pixel averages the reported pixels it covers; a stored
    // pixel counts once for each reported pixel it stands for there.
    const Stretches cols(r.x, r.width, ow, k), rows(r.y, r.height, oh, k);
    std::vector<const std::uint8_t*> rowStart(rows.index.size());
    for (std::size_t j = 0; j < rows.index.size(); ++j) rowStart[j] = StoredRow(rows.index[j]);
    for (int oy = 0; oy < oh; ++oy) {
      std::uint8_t* out = outRow(oy);
      for (int ox = 0; ox < ow; ++ox) {
        unsigned sum[4] = {0, 0, 0, 0};
        for (int j = rows.start[oy]; j < rows.start[oy + 1]; ++j) {
          const unsigned wy = static_cast<unsigned>(rows.weight[j]);
          for (int i = cols.start[ox]; i < cols.start[ox + 1]; ++i) {
            const std::uint8_t* s = rowStart[j] + static_cast<std::size_t>(cols.index[i]) * 4;
            const unsigned w = wy * static_cast<unsigned>(cols.weight[i]);
            sum[0] += w * s[0];
            sum[1] += w * s[1];
            sum[2] += w * s[2];
            sum[3] += w * s[3];
          }
        }
        // The weights along each axis add up to its count, so this product is the total weight in
        // sum. Adding n / 2 rounds to nearest: values 10, 20, 20 give (50 + 1) / 3 = 17.
        const unsigned n = static_cast<unsigned>(rows.count[oy] * cols.count[ox]);
        std::uint8_t* d = out + static_cast<std::size_t>(mirrorX ? ow - 1 - ox : ox) * channels;
        for (int c = 0; c < channels; ++c) d[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
      }
    }
  }
  // When several threads convert at once, the last to get here fills the slot. The result is
  // copied from the caller's buffer, which must not change before Convert returns.
  std::lock_guard lock(last.mutex);
  last.source = _pixels;
  last.params = p;
  last.output.assign(destination, destination + needed);
}

}  // namespace platform::ar
