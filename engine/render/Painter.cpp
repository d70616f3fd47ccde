#include "engine/render/Painter.h"

#include "engine/render/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Index: CLIPPING, FILLS, BLITS, MASKS.
//
// Blits run per destination row over a scratch row of premultiplied texels
// (the two source rows already blended vertically), so the inner loop is one
// horizontal lerp, an optional tint and a blend. Texels are packed RGBA in a
// uint32 (r in the low byte) and lerped two channels at a time.

namespace engine {
namespace {

using namespace pixel;

inline std::uint32_t ReadTexel(const std::uint8_t* s, int channels) {
  return channels == 4 ? Premultiply(s[0], s[1], s[2], s[3]) : Pack(s[0], s[1], s[2], 255);
}

std::uint8_t* PixelAt(Texture& t, int x, int y) {
  return t.data() + (static_cast<std::size_t>(y) * t.width() + x) * t.channels();
}

struct Column {
  int i0, i1;       // texels in the scratch row
  std::uint32_t f;  // weight of i1, 0..256
};

// One texel coordinate per destination pixel centre, for bilinear (two
// neighbours and a weight) or nearest sampling, clamped to [0, size).
inline Column Sample(double s, int size, Filter filter) {
  if (filter == Filter::Nearest) {
    int i = std::clamp(static_cast<int>(std::floor(s + 0.5)), 0, size - 1);
    return {i, i, 0};
  }
  const double fl = std::floor(s);
  int i0 = static_cast<int>(fl);
  auto f = static_cast<std::uint32_t>(std::lround((s - fl) * 256.0));
  int i1 = i0 + 1;
  if (f >= 256) { i0 = i1; f = 0; }
  i0 = std::clamp(i0, 0, size - 1);
  i1 = std::clamp(i1, 0, size - 1);
  if (i0 == i1) f = 0;
  return {i0, i1, f};
}

template <int Channels, bool Tinted>
void BlitRow(std::uint8_t* d, const Column* cols, int n, const std::uint32_t* row, const Tint& tint) {
  for (int i = 0; i < n; ++i, d += Channels) {
    const Column& c = cols[i];
    std::uint32_t p = row[c.i0];
    if (c.f) p = Lerp(p, row[c.i1], c.f);
    if constexpr (Tinted) p = Apply(p, tint);
    Blend<Channels>(d, p);
  }
}

}  // namespace

/* CLIPPING */

Painter::Painter(Texture& target) : _target(target) { ClearClip(); }

void Painter::ClearClip() { _clip = {0, 0, _target.width(), _target.height()}; }

PixelBounds Painter::Cover(Rect r) const {
  // Pixel i is covered when its centre i + 0.5 lies in [x, x + width).
  auto first = [](float v) { return static_cast<int>(std::ceil(static_cast<double>(v) - 0.5)); };
  PixelBounds b{first(r.x), first(r.y), first(r.x + r.width), first(r.y + r.height)};
  b.x0 = std::max(b.x0, _clip.x0);
  b.y0 = std::max(b.y0, _clip.y0);
  b.x1 = std::min(b.x1, _clip.x1);
  b.y1 = std::min(b.y1, _clip.y1);
  return b;
}

void Painter::SetClip(Rect clip) {
  ClearClip();
  _clip = Cover(clip);
}

void Painter::SetClip(PixelBounds clip) {
  _clip = {std::max(clip.x0, 0), std::max(clip.y0, 0), std::min(clip.x1, _target.width()),
           std::min(clip.y1, _target.height())};
}

/* FILLS */

void Painter::Clear(Color c) {
  const std::uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  const int ch = _target.channels();
  for (int y = _clip.y0; y < _clip.y1; ++y) {
    std::uint8_t* d = PixelAt(_target, _clip.x0, y);
    if (y > _clip.y0) {  // rows after the first are copies of it
      std::memcpy(d, PixelAt(_target, _clip.x0, _clip.y0), static_cast<std::size_t>(_clip.x1 - _clip.x0) * ch);
      continue;
    }
    for (int x = _clip.x0; x < _clip.x1; ++x, d += ch) std::memcpy(d, px, ch);
  }
}

void Painter::FillRect(Rect r, Color c) {
  PixelBounds b = Cover(r);
  if (b.empty() || c.a <= 0) return;
  const std::uint32_t a = ToByte(c.a);
  const std::uint32_t p = Premultiply(ToByte(c.r), ToByte(c.g), ToByte(c.b), a);
  const int ch = _target.channels();
  for (int y = b.y0; y < b.y1; ++y) {
    std::uint8_t* d = PixelAt(_target, b.x0, y);
    if (ch == 4)
      for (int x = b.x0; x < b.x1; ++x, d += 4) Blend<4>(d, p);
    else
      for (int x = b.x0; x < b.x1; ++x, d += 3) Blend<3>(d, p);
  }
}

/* BLITS */

void Painter::DrawTexture(Rect dst, const Texture& src, Color tint, Rect uv, Filter filter) {
  const int sw = src.width(), sh = src.height();
  if (sw == 0 || sh == 0 || dst.width <= 0 || dst.height <= 0 || tint.a <= 0) return;
  PixelBounds b = Cover(dst);
  if (b.empty()) return;

  thread_local std::vector<Column> cols;
  thread_local std::vector<std::uint32_t> row;
  const int n = b.x1 - b.x0;
  cols.resize(static_cast<std::size_t>(n));

  // Texel coordinate of a destination pixel centre, measured from the first
  // texel's centre (so nearest rounds and bilinear weights the neighbours).
  constexpr double shift = 0.5;
  const double sx0 = static_cast<double>(uv.x) * sw, sxStep = static_cast<double>(uv.width) * sw / dst.width;
  const double sy0 = static_cast<double>(uv.y) * sh, syStep = static_cast<double>(uv.height) * sh / dst.height;
  int minX = sw, maxX = -1;
  for (int i = 0; i < n; ++i) {
    const double s = sx0 + (b.x0 + i + 0.5 - dst.x) * sxStep - shift;
    cols[i] = Sample(s, sw, filter);
    minX = std::min({minX, cols[i].i0, cols[i].i1});
    maxX = std::max({maxX, cols[i].i0, cols[i].i1});
  }
  for (auto& c : cols) {
    c.i0 -= minX;
    c.i1 -= minX;
  }
  const int span = maxX - minX + 1;
  row.resize(static_cast<std::size_t>(span));

  const Tint t = MakeTint(tint);
  const bool tinted = !t.plain();
  const int sc = src.channels(), dc = _target.channels();
  const std::uint8_t* texels = src.data();
  auto texelRow = [&](int y) { return texels + (static_cast<std::size_t>(y) * sw + minX) * sc; };

  Column last{-1, -1, 0};
  for (int y = b.y0; y < b.y1; ++y) {
    const Column v = Sample(sy0 + (y + 0.5 - dst.y) * syStep - shift, sh, filter);
    if (v.i0 != last.i0 || v.i1 != last.i1 || v.f != last.f) {  // upscales reuse rows
      const std::uint8_t* r0 = texelRow(v.i0);
      const std::uint8_t* r1 = texelRow(v.i1);
      if (v.f == 0) {
        for (int i = 0; i < span; ++i) row[i] = ReadTexel(r0 + i * sc, sc);
      } else {
        for (int i = 0; i < span; ++i) row[i] = Lerp(ReadTexel(r0 + i * sc, sc), ReadTexel(r1 + i * sc, sc), v.f);
      }
      last = v;
    }
    std::uint8_t* d = PixelAt(_target, b.x0, y);
    if (dc == 4)
      tinted ? BlitRow<4, true>(d, cols.data(), n, row.data(), t) : BlitRow<4, false>(d, cols.data(), n, row.data(), t);
    else
      tinted ? BlitRow<3, true>(d, cols.data(), n, row.data(), t) : BlitRow<3, false>(d, cols.data(), n, row.data(), t);
  }
}

/* MASKS */

void Painter::DrawMask(int x, int y, int width, int height, const std::uint8_t* mask, int stride, Color c) {
  if (!mask || width <= 0 || height <= 0 || c.a <= 0) return;
  const int x0 = std::max(x, _clip.x0), y0 = std::max(y, _clip.y0);
  const int x1 = std::min(x + width, _clip.x1), y1 = std::min(y + height, _clip.y1);
  if (x1 <= x0 || y1 <= y0) return;
  const std::uint32_t r = ToByte(c.r), g = ToByte(c.g), b = ToByte(c.b), ca = ToByte(c.a);
  const int ch = _target.channels();
  for (int yy = y0; yy < y1; ++yy) {
    const std::uint8_t* m = mask + static_cast<std::ptrdiff_t>(yy - y) * stride + (x0 - x);
    std::uint8_t* d = PixelAt(_target, x0, yy);
    for (int xx = x0; xx < x1; ++xx, ++m, d += ch) {
      if (*m == 0) continue;
      const std::uint32_t p = Premultiply(r, g, b, Div255(*m * ca));
      ch == 4 ? Blend<4>(d, p) : Blend<3>(d, p);
    }
  }
}

}  // namespace engine
