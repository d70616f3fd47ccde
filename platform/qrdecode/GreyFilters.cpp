#include "platform/qrdecode/GreyFilters.h"

#include <algorithm>
#include <cmath>

namespace platform::qrdecode {
namespace {

// Keeps the window sums of squares within 32 bits.
constexpr int kMaxRadius = 60;

// Sums over the (2r+1)^2 window around every pixel, clipped at the borders
// (with squares: of the squared values), by running sums along the rows and
// then down the columns. Hands over one row of sums at a time: row(y, sums).
template <class Row>
void WindowSums(const GreyImage& in, int r, bool squares, Row row) {
  const int w = in.width, h = in.height;
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = in.px.data() + static_cast<std::size_t>(y) * w;
    std::uint32_t* q = rows.data() + static_cast<std::size_t>(y) * w;
    auto v = [&](int x) -> std::uint32_t { return squares ? std::uint32_t(p[x]) * p[x] : p[x]; };
    std::uint32_t sum = 0;
    for (int x = 0; x < std::min(r, w); ++x) sum += v(x);
    for (int x = 0; x < w; ++x) {
      if (x + r < w) sum += v(x + r);
      if (x - r - 1 >= 0) sum -= v(x - r - 1);
      q[x] = sum;
    }
  }
  std::vector<std::uint32_t> col(w, 0);
  for (int y = 0; y < std::min(r, h); ++y)
    for (int x = 0; x < w; ++x) col[x] += rows[static_cast<std::size_t>(y) * w + x];
  for (int y = 0; y < h; ++y) {
    if (y + r < h)
      for (int x = 0; x < w; ++x) col[x] += rows[static_cast<std::size_t>(y + r) * w + x];
    if (y - r - 1 >= 0)
      for (int x = 0; x < w; ++x) col[x] -= rows[static_cast<std::size_t>(y - r - 1) * w + x];
    row(y, col.data());
  }
}

// How many pixels of each row (or column) a window of radius r around it
// covers, inverted: the window's pixel count is the product of two of these.
std::vector<float> InverseSpans(int n, int r) {
  std::vector<float> inv(n);
  for (int i = 0; i < n; ++i) inv[i] = 1.0f / float(std::min(n, i + r + 1) - std::max(0, i - r));
  return inv;
}

std::uint8_t Clamp8(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

}  // namespace

GreyImage ApplyCurve(const GreyImage& in, double gamma) {
  std::uint8_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = Clamp8(float(255 * std::pow(i / 255.0, gamma)));
  GreyImage out = in;
  for (auto& v : out.px) v = lut[v];
  return out;
}

GreyImage Sharpen(const GreyImage& in, int radius, double amount) {
  radius = std::clamp(radius, 1, kMaxRadius);
  const auto invX = InverseSpans(in.width, radius), invY = InverseSpans(in.height, radius);
  const float a = float(amount);
  GreyImage out = in;
  WindowSums(in, radius, false, [&](int y, const std::uint32_t* sums) {
    const std::uint8_t* p = in.px.data() + static_cast<std::size_t>(y) * in.width;
    std::uint8_t* q = out.px.data() + static_cast<std::size_t>(y) * in.width;
    for (int x = 0; x < in.width; ++x) {
      const float mean = float(sums[x]) * invX[x] * invY[y];
      q[x] = Clamp8(p[x] + a * (p[x] - mean));
    }
  });
  return out;
}

GreyImage NormaliseContrast(const GreyImage& in, int radius) {
  radius = std::clamp(radius, 1, kMaxRadius);
  const auto invX = InverseSpans(in.width, radius), invY = InverseSpans(in.height, radius);
  std::vector<float> means(in.px.size());
  WindowSums(in, radius, false, [&](int y, const std::uint32_t* sums) {
    float* m = means.data() + static_cast<std::size_t>(y) * in.width;
    for (int x = 0; x < in.width; ++x) m[x] = float(sums[x]) * invX[x] * invY[y];
  });
  GreyImage out = in;
  WindowSums(in, radius, true, [&](int y, const std::uint32_t* squares) {
    const std::uint8_t* p = in.px.data() + static_cast<std::size_t>(y) * in.width;
    const float* m = means.data() + static_cast<std::size_t>(y) * in.width;
    std::uint8_t* q = out.px.data() + static_cast<std::size_t>(y) * in.width;
    for (int x = 0; x < in.width; ++x) {
      const float meanSq = float(squares[x]) * invX[x] * invY[y];
      // The floor keeps flat paper flat instead of blowing its grain up.
      const float spread = std::sqrt(std::max(0.0f, meanSq - m[x] * m[x])) + 8;
      q[x] = Clamp8(128 + 60 * (p[x] - m[x]) / spread);
    }
  });
  return out;
}

GreyImage Shrink(const GreyImage& in, int fx, int fy) {
  GreyImage out;
  out.width = std::max(1, in.width / fx);
  out.height = std::max(1, in.height / fy);
  out.px.resize(static_cast<std::size_t>(out.width) * out.height);
  const int n = fx * fy;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int sum = 0;
      for (int dy = 0; dy < fy; ++dy) {
        const std::uint8_t* p = in.px.data() + static_cast<std::size_t>(std::min(in.height - 1, y * fy + dy)) * in.width;
        for (int dx = 0; dx < fx; ++dx) sum += p[std::min(in.width - 1, x * fx + dx)];
      }
      out.px[static_cast<std::size_t>(y) * out.width + x] = static_cast<std::uint8_t>((sum + n / 2) / n);
    }
  return out;
}

GreyImage Invert(const GreyImage& in) {
  GreyImage out = in;
  for (auto& v : out.px) v = static_cast<std::uint8_t>(255 - v);
  return out;
}

}  // namespace platform::qrdecode
