#include "platform/qrdecode/GreyFilters.h"

#include <algorithm>
#include <cmath>

namespace platform::qrdecode {
namespace {

// Keeps the window sums of squares within 32 bits.
constexpr int kMaxRadius = 60;

// Sums over the (2r+1)^2 window around every pixel, clipped at the borders,
// of the values and of their squares, by running sums along the rows and
// then down the columns. Hands over one row at a time: row(y, sums, squares).
template <class Row>
void WindowSums(const GreyImage& in, int r, Row row) {
  const int w = in.width, h = in.height;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  std::vector<std::uint32_t> rows(n), rowsSq(n);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = in.px.data() + static_cast<std::size_t>(y) * w;
    std::uint32_t* q = rows.data() + static_cast<std::size_t>(y) * w;
    std::uint32_t* qq = rowsSq.data() + static_cast<std::size_t>(y) * w;
    auto sq = [](std::uint32_t v) { return v * v; };
    std::uint32_t sum = 0, sumSq = 0;
    for (int x = 0; x < std::min(r, w); ++x) sum += p[x], sumSq += sq(p[x]);
    for (int x = 0; x < w; ++x) {
      if (x + r < w) sum += p[x + r], sumSq += sq(p[x + r]);
      if (x - r - 1 >= 0) sum -= p[x - r - 1], sumSq -= sq(p[x - r - 1]);
      q[x] = sum;
      qq[x] = sumSq;
    }
  }
  std::vector<std::uint32_t> col(w, 0), colSq(w, 0);
  auto add = [&](int y) {
    const std::size_t at = static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) col[x] += rows[at + x], colSq[x] += rowsSq[at + x];
  };
  auto remove = [&](int y) {
    const std::size_t at = static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) col[x] -= rows[at + x], colSq[x] -= rowsSq[at + x];
  };
  for (int y = 0; y < std::min(r, h); ++y) add(y);
  for (int y = 0; y < h; ++y) {
    if (y + r < h) add(y + r);
    if (y - r - 1 >= 0) remove(y - r - 1);
    row(y, col.data(), colSq.data());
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

GreyImage StretchLevels(const GreyImage& in, double low, double high) {
  std::size_t counts[256] = {};
  for (auto v : in.px) ++counts[v];
  // The first value at which the running count reaches the share.
  auto level = [&](double share) {
    const double want = share * double(in.px.size());
    std::size_t seen = 0;
    for (int v = 0; v < 256; ++v)
      if (double(seen += counts[v]) >= want) return v;
    return 255;
  };
  const int black = level(low), white = std::max(level(high), black + 1);
  std::uint8_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = Clamp8(255.0f * float(i - black) / float(white - black));
  GreyImage out = in;
  for (auto& v : out.px) v = lut[v];
  return out;
}

GreyImage NormaliseContrast(const GreyImage& in, int radius) {
  radius = std::clamp(radius, 1, kMaxRadius);
  const auto invX = InverseSpans(in.width, radius), invY = InverseSpans(in.height, radius);
  GreyImage out = in;
  WindowSums(in, radius, [&](int y, const std::uint32_t* sums, const std::uint32_t* squares) {
    const std::uint8_t* p = in.px.data() + static_cast<std::size_t>(y) * in.width;
    std::uint8_t* q = out.px.data() + static_cast<std::size_t>(y) * in.width;
    for (int x = 0; x < in.width; ++x) {
      const float inv = invX[x] * invY[y];
      const float mean = float(sums[x]) * inv, meanSq = float(squares[x]) * inv;
      // The floor keeps flat paper flat instead of blowing its grain up.
      const float spread = std::sqrt(std::max(0.0f, meanSq - mean * mean)) + 8;
      q[x] = Clamp8(128 + 60 * (p[x] - mean) / spread);
    }
  });
  return out;
}

namespace {

// Block means over whole blocks only: every output pixel's block lies inside
// the picture, so no clamping in the loop; the factors fixed at compile time
// where they are the usual ones, so the compiler unrolls the block.
template <int FX, int FY>
void ShrinkWhole(const GreyImage& in, GreyImage& out, int anyFx = FX, int anyFy = FY) {
  const int fx = FX ? FX : anyFx, fy = FY ? FY : anyFy, n = fx * fy;
  std::vector<int> sums(out.width);
  for (int y = 0; y < out.height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int dy = 0; dy < fy; ++dy) {
      const std::uint8_t* p = in.px.data() + static_cast<std::size_t>(y * fy + dy) * in.width;
      for (int x = 0; x < out.width; ++x) {
        int s = 0;
        for (int dx = 0; dx < fx; ++dx) s += p[x * fx + dx];
        sums[x] += s;
      }
    }
    std::uint8_t* q = out.px.data() + static_cast<std::size_t>(y) * out.width;
    for (int x = 0; x < out.width; ++x) q[x] = static_cast<std::uint8_t>((sums[x] + n / 2) / n);
  }
}

}  // namespace

GreyImage Shrink(const GreyImage& in, int fx, int fy) {
  GreyImage out;
  out.width = std::max(1, in.width / fx);
  out.height = std::max(1, in.height / fy);
  out.px.resize(static_cast<std::size_t>(out.width) * out.height);
  const int n = fx * fy;
  if (in.width >= fx && in.height >= fy) {
    if (fx == 2 && fy == 2) ShrinkWhole<2, 2>(in, out);
    else if (fx == 3 && fy == 3) ShrinkWhole<3, 3>(in, out);
    else if (fx == 1 && fy == 2) ShrinkWhole<1, 2>(in, out);
    else ShrinkWhole<0, 0>(in, out, fx, fy);
    return out;
  }
  // smaller than one block: the last row and column stand in for the missing ones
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

GreyImage EnlargeMiddle(const GreyImage& in) {
  const int x0 = in.width / 4, y0 = in.height / 4;
  const int cw = std::max(1, in.width / 2), ch = std::max(1, in.height / 2);
  GreyImage out{2 * cw, 2 * ch, std::vector<std::uint8_t>(std::size_t(4) * cw * ch)};
  // A source row of the middle, enlarged along x, in quarters: output pixel
  // 2x leans a quarter towards x - 1, 2x + 1 a quarter towards x + 1.
  auto wide = [&](int y, std::vector<int>& row) {
    const std::uint8_t* p = in.px.data() + std::size_t(y0 + std::clamp(y, 0, ch - 1)) * in.width + x0;
    for (int x = 0; x < cw; ++x) {
      const int left = p[std::max(x - 1, 0)], mid = p[x], right = p[std::min(x + 1, cw - 1)];
      row[2 * x] = 3 * mid + left;
      row[2 * x + 1] = 3 * mid + right;
    }
  };
  std::vector<int> above(out.width), here(out.width), below(out.width);
  wide(-1, above);
  wide(0, here);
  for (int y = 0; y < ch; ++y) {
    wide(y + 1, below);
    std::uint8_t* top = out.px.data() + std::size_t(2 * y) * out.width;
    std::uint8_t* bottom = top + out.width;
    for (int x = 0; x < out.width; ++x) {
      top[x] = static_cast<std::uint8_t>((3 * here[x] + above[x] + 8) / 16);
      bottom[x] = static_cast<std::uint8_t>((3 * here[x] + below[x] + 8) / 16);
    }
    std::swap(above, here);
    std::swap(here, below);
  }
  return out;
}

GreyImage Invert(const GreyImage& in) {
  GreyImage out = in;
  for (auto& v : out.px) v = static_cast<std::uint8_t>(255 - v);
  return out;
}

}  // namespace platform::qrdecode
