#pragma once
// Integer pixel maths shared by the painter and the renderer (engine-internal).
// Texels are packed RGBA8 in a uint32, r in the low byte; "premultiplied"
// means colour channels already scaled by alpha.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/math/Math.h"

namespace engine::pixel {

static_assert(std::endian::native == std::endian::little, "packed texels are stored r, g, b, a in memory");

inline std::uint32_t Div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

inline std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
inline std::uint32_t To256(float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 256.0f)); }

inline std::uint32_t Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

inline std::uint32_t Premultiply(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  if (a == 255) return Pack(r, g, b, 255);
  if (a == 0) return 0;  // the clear surround of most sprites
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
  if (t.r == t.a && t.g == t.a && t.b == t.a) {  // white with alpha: one factor for all lanes
    const std::uint32_t rb = (((p & 0x00FF00FFu) * t.a) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag = (((p >> 8) & 0x00FF00FFu) * t.a) & 0xFF00FF00u;
    return rb | ag;
  }
  return Pack(((p & 0xFF) * t.r) >> 8, (((p >> 8) & 0xFF) * t.g) >> 8, (((p >> 16) & 0xFF) * t.b) >> 8,
              ((p >> 24) * t.a) >> 8);
}

// Both packed lanes pairs of x scaled by f / 255 (f 0..255), rounded.
inline std::uint32_t MulDiv255(std::uint32_t x, std::uint32_t f) {
  std::uint32_t rb = (x & 0x00FF00FFu) * f + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = ((x >> 8) & 0x00FF00FFu) * f + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// Source-over of a premultiplied texel onto a straight-alpha pixel.
template <int Channels>
inline void Blend(std::uint8_t* d, std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 0) return;
  const std::uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
  if (a == 255) {
    if constexpr (Channels == 4) {
      std::memcpy(d, &p, 4);
    } else {
      d[0] = static_cast<std::uint8_t>(r);
      d[1] = static_cast<std::uint8_t>(g);
      d[2] = static_cast<std::uint8_t>(b);
    }
    return;
  }
  const std::uint32_t inv = 255 - a;
  if constexpr (Channels == 4) {
    if (d[3] == 255) {  // opaque below, the usual case on screen: all four lanes at once
      std::uint32_t below;
      std::memcpy(&below, d, 4);
      const std::uint32_t out = p + MulDiv255(below, inv);  // no lane exceeds a + inv = 255
      std::memcpy(d, &out, 4);
      return;
    }
  }
  if (Channels == 3) {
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

// Rows composited two pixels at a time with GCC vector extensions (SSE2 or
// NEON underneath), for the common case of an opaque RGBA8 target.
enum class RowSource { Straight, Premultiplied, Rgb };  // RGBA8 straight, packed premultiplied, RGB8

using U8x8 = std::uint8_t __attribute__((vector_size(8)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));

// Each pixel's alpha in all four of its lanes.
inline U16x8 AlphaLanes(U16x8 p) { return __builtin_shufflevector(p, p, 3, 3, 3, 3, 7, 7, 7, 7); }

inline U16x8 Div255(U16x8 x) {  // each lane ≤ 65025
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Source-over of n source pixels onto d (RGBA8, every pixel opaque), each
// source pixel premultiplied and then scaled by tint (factors 0..256).
template <RowSource Kind, bool Tinted>
inline void CompositeOpaqueRow(std::uint8_t* d, const std::uint8_t* s, int n, const Tint& tint) {
  const auto r = static_cast<std::uint16_t>(tint.r), g = static_cast<std::uint16_t>(tint.g),
             b = static_cast<std::uint16_t>(tint.b), a = static_cast<std::uint16_t>(tint.a);
  const U16x8 t = {r, g, b, a, r, g, b, a};
  const U16x8 alphaOnly = {0, 0, 0, 0xFFFF, 0, 0, 0, 0xFFFF};
  const U16x8 opaqueAlpha = {0, 0, 0, 255, 0, 0, 0, 255};
  constexpr int kStep = Kind == RowSource::Rgb ? 3 : 4;
  int i = 0;
  for (; i + 2 <= n; i += 2, d += 8, s += 2 * kStep) {
    U8x8 raw;
    if constexpr (Kind == RowSource::Rgb) {
      raw = U8x8{s[0], s[1], s[2], 255, s[3], s[4], s[5], 255};
    } else {
      std::uint64_t bits;
      std::memcpy(&bits, s, 8);
      if (bits == 0) continue;  // both clear (a sprite's surround): d stays
      std::memcpy(&raw, s, 8);
    }
    U16x8 p = __builtin_convertvector(raw, U16x8);
    if constexpr (Kind == RowSource::Straight) {  // colour × alpha / 255, alpha itself kept
      const U16x8 alpha = AlphaLanes(p);
      p = (Div255(p * alpha) & ~alphaOnly) | (p & alphaOnly);
    }
    if constexpr (Tinted) p = (p * t) >> 8;
    U8x8 below;
    std::memcpy(&below, d, 8);
    const U16x8 inv = 255 - AlphaLanes(p);
    const U16x8 out = p + Div255(__builtin_convertvector(below, U16x8) * inv);
    const U8x8 bytes = __builtin_convertvector(out | opaqueAlpha, U8x8);
    std::memcpy(d, &bytes, 8);
  }
  for (; i < n; ++i, d += 4, s += kStep) {
    std::uint32_t p;
    if constexpr (Kind == RowSource::Rgb) {
      p = Pack(s[0], s[1], s[2], 255);
    } else if constexpr (Kind == RowSource::Straight) {
      p = Premultiply(s[0], s[1], s[2], s[3]);
    } else {
      std::memcpy(&p, s, 4);
    }
    if constexpr (Tinted) p = Apply(p, tint);
    Blend<4>(d, p);
  }
}

// Source-over onto d (RGBA8, every pixel opaque) of two rows of packed
// premultiplied texels lerped (weight f of b, 0..256, as Lerp) and tinted:
// one pass for a scaled blit's row, the same values as Lerp then
// CompositeOpaqueRow. Opaque: every texel and the tint are opaque, so the
// result is the texel whatever d holds, and d need not be opaque.
template <bool Tinted, bool Opaque>
inline void CompositeLerpedOpaqueRow(std::uint8_t* d, const std::uint32_t* a, const std::uint32_t* b, std::uint32_t f,
                                     int n, const Tint& tint) {
  const auto r = static_cast<std::uint16_t>(tint.r), g = static_cast<std::uint16_t>(tint.g),
             bl = static_cast<std::uint16_t>(tint.b), al = static_cast<std::uint16_t>(tint.a);
  const U16x8 t = {r, g, bl, al, r, g, bl, al};
  const auto wb = static_cast<std::uint16_t>(f), wa = static_cast<std::uint16_t>(256 - f);
  int i = 0;
  for (; i + 2 <= n; i += 2, d += 8) {
    U8x8 ra, rb, below;
    std::memcpy(&ra, a + i, 8);
    std::memcpy(&rb, b + i, 8);
    if constexpr (!Opaque) std::memcpy(&below, d, 8);
    U16x8 p = (__builtin_convertvector(ra, U16x8) * wa + __builtin_convertvector(rb, U16x8) * wb) >> 8;
    if constexpr (Tinted) p = (p * t) >> 8;
    if constexpr (!Opaque) p += Div255(__builtin_convertvector(below, U16x8) * (255 - AlphaLanes(p)));
    const U8x8 bytes = __builtin_convertvector(p, U8x8);  // opaque below: alpha comes out 255
    std::memcpy(d, &bytes, 8);
  }
  for (; i < n; ++i, d += 4) {
    std::uint32_t p = Lerp(a[i], b[i], f);
    if constexpr (Tinted) p = Apply(p, tint);
    Blend<4>(d, p);
  }
}

// Bilinear of the texel pairs at top and bottom (two neighbours each), with
// weights fx, fy (0..255) of the right and the upper ones: the same value as
// Lerp(Lerp(top[0], top[1], fx), Lerp(bottom[0], bottom[1], fx), fy).
inline std::uint32_t Bilinear(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t fx,
                              std::uint32_t fy) {
  U8x8 t, b;
  std::memcpy(&t, top, 8);
  std::memcpy(&b, bottom, 8);
  const U16x8 wt = __builtin_convertvector(t, U16x8), wb = __builtin_convertvector(b, U16x8);
  const U16x8 left = __builtin_shufflevector(wt, wb, 0, 1, 2, 3, 8, 9, 10, 11);
  const U16x8 right = __builtin_shufflevector(wt, wb, 4, 5, 6, 7, 12, 13, 14, 15);
  const auto x = static_cast<std::uint16_t>(fx), y = static_cast<std::uint16_t>(fy);
  const U16x8 h = (left * static_cast<std::uint16_t>(256 - x) + right * x) >> 8;  // top row | bottom row
  const U16x8 up = __builtin_shufflevector(h, h, 4, 5, 6, 7, 0, 1, 2, 3);
  const U16x8 v = (h * static_cast<std::uint16_t>(256 - y) + up * y) >> 8;
  const U8x8 bytes = __builtin_convertvector(v, U8x8);
  std::uint32_t out;
  std::memcpy(&out, &bytes, 4);
  return out;
}

// True when every pixel of the RGBA8 run is opaque. Sixteen pixels ANDed at
// a time, so a see-through pixel stops the scan within its block.
inline bool OpaqueRun(const std::uint8_t* d, int n) {
  using U32x4 = std::uint32_t __attribute__((vector_size(16)));
  constexpr std::uint64_t kAlphas = 0xFF000000FF000000u;
  int i = 0;
  for (; i + 16 <= n; i += 16, d += 64) {
    U32x4 a, b, c, e;
    std::memcpy(&a, d, 16);
    std::memcpy(&b, d + 16, 16);
    std::memcpy(&c, d + 32, 16);
    std::memcpy(&e, d + 48, 16);
    const U32x4 all = a & b & c & e;
    std::uint64_t half[2];
    std::memcpy(half, &all, 16);
    if (((half[0] & half[1]) & kAlphas) != kAlphas) return false;
  }
  std::uint32_t all = 0xFFFFFFFFu;
  for (; i < n; ++i, d += 4) {
    std::uint32_t p;
    std::memcpy(&p, d, 4);
    all &= p;
  }
  return (all >> 24) == 255;
}

inline std::uint32_t ReadTexel(const std::uint8_t* s, int channels) {
  return channels == 4 ? Premultiply(s[0], s[1], s[2], s[3]) : Pack(s[0], s[1], s[2], 255);
}

// ReadTexel over a run of n texels, two at a time for RGBA8.
inline void ReadTexels(const std::uint8_t* s, int channels, int n, std::uint32_t* out) {
  int i = 0;
  if (channels == 4) {
    const U16x8 alphaOnly = {0, 0, 0, 0xFFFF, 0, 0, 0, 0xFFFF};
    for (; i + 2 <= n; i += 2, s += 8) {
      U8x8 raw;
      std::memcpy(&raw, s, 8);
      const U16x8 p = __builtin_convertvector(raw, U16x8);
      const U16x8 q = (Div255(p * AlphaLanes(p)) & ~alphaOnly) | (p & alphaOnly);
      const U8x8 bytes = __builtin_convertvector(q, U8x8);
      std::memcpy(out + i, &bytes, 8);
    }
  }
  for (; i < n; ++i, s += channels) out[i] = ReadTexel(s, channels);
}

}  // namespace engine::pixel
