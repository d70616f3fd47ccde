#include "engine/render/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Index: PIXEL MATHS, CLIPPING, FILLS, BLITS, MASKS.
//
// Blits run per destination row over a scratch row of premultiplied texels
// (the two source rows already blended vertically), so the inner loop is one
// horizontal lerp, an optional tint and a blend. Texels are packed RGBA in a
// uint32 (r in the low byte) and lerped two channels at a time.

namespace engine {
namespace {

/* PIXEL MATHS */

inline std::uint32_t Div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

inline std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
inline std::uint32_t To256(float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 256.0f)); }

inline std::uint32_t Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

inline std::uint32_t Premultiply(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  if (a == 255) return Pack(r, g, b, 255);
  return Pack(Div255(r * a), Div255(g * a), Div255(b * a), a);
}

// f in 0..256: weight of q.
inline std::uint32_t Lerp(std::uint32_t p, std::uint32_t q, std::uint32_t f) {
  const std::uint32_t nf = 256 - f;
  const std::uint32_t rb = (((p & 0x00FF00FFu) * nf + (q & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  const std::uint32_t ag = ((((p >> 8) & 0x00FF00FFu) * nf + ((q >> 8) & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  return rb | (ag << 8);
}

// Premultiplied tint, each factor 0..256.
struct Tint {
  std::uint32_t r, g, b, a;
  bool plain() const { return r == 256 && g == 256 && b == 256 && a == 256; }
};

inline Tint MakeTint(Color c) {
  const float a = std::clamp(c.a, 0.0f, 1.0f);
  return {To256(c.r * a), To256(c.g * a), To256(c.b * a), To256(a)};
}

inline std::uint32_t Apply(std::uint32_t p, const Tint& t) {
  return Pack(((p & 0xFF) * t.r) >> 8, (((p >> 8) & 0xFF) * t.g) >> 8, (((p >> 16) & 0xFF) * t.b) >> 8,
              ((p >> 24) * t.a) >> 8);
}

// Source-over of a premultiplied texel onto a straight-alpha pixel.
template <int Channels>
inline void Blend(std::uint8_t* d, std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 0) return;
  const std::uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
  if (a == 255) {
    d[0] = static_cast<std::uint8_t>(r);
    d[1] = static_cast<std::uint8_t>(g);
    d[2] = static_cast<std::uint8_t>(b);
    if constexpr (Channels == 4) d[3] = 255;
    return;
  }
  const std::uint32_t inv = 255 - a;
  if (Channels == 3 || d[Channels - 1] == 255) {  // opaque below: the usual case on screen
    d[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, r + Div255(d[0] * inv)));
    d[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, g + Div255(d[1] * inv)));
    d[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, b + Div255(d[2] * inv)));
    return;
  }
  if constexpr (Channels == 4) {
    const std::uint32_t da = Div255(d[3] * inv);  // what shows through, premultiplied
    const std::uint32_t outA = a + da;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t s = (p >> (8 * k)) & 0xFF;
      const std::uint32_t premul = s * 255 + d[k] * da;  // ×255
      d[k] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (premul + outA / 2) / outA));
    }
    d[3] = static_cast<std::uint8_t>(outA);
  }
}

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
