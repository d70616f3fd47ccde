#include "engine/render/Painter.h"

#include "engine/render/PixelOps.h"
#include "engine/render/Sampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Index: CLIPPING, FILLS, BLITS, PREPARED PICTURES, MASKS.
//
// Blits run per destination row over a scratch row of premultiplied texels
// (the two source rows already blended vertically), so the inner loop is one
// horizontal lerp, an optional tint and a blend. Texels are packed RGBA in a
// uint32 (r in the low byte) and lerped two channels at a time.

namespace engine {
namespace {

using namespace pixel;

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

std::atomic<Painter::RowFiltering> gRowFiltering{Painter::RowFiltering::Fastest};

// Packed texel i of a row held as bytes (a source's own RGBA8 row or a buffer).
inline std::uint32_t TexelOf(const std::uint8_t* row, int i) {
  std::uint32_t p;
  std::memcpy(&p, row + 4 * static_cast<std::ptrdiff_t>(i), 4);
  return p;
}

// out[i] = Lerp(row[c.i0], row[c.i1], c.f) for each column c, two at a time
// (the same values: each lane (p·(256 − f) + q·f) >> 8). row holds packed
// texels from texel first on.
inline void LerpColumns(const std::uint8_t* row, int first, const Column* cols, int n, std::uint32_t* out) {
  using pixel::U16x8;
  using pixel::U8x8;
  auto at = [&](int i) { return TexelOf(row, i - first); };
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const Column &a = cols[i], &b = cols[i + 1];
    const std::uint32_t lo[2] = {at(a.i0), at(b.i0)}, hi[2] = {at(a.i1), at(b.i1)};
    U8x8 l, h;
    std::memcpy(&l, lo, 8);
    std::memcpy(&h, hi, 8);
    const auto fa = static_cast<std::uint16_t>(a.f), fb = static_cast<std::uint16_t>(b.f);
    const U16x8 w = {fa, fa, fa, fa, fb, fb, fb, fb};
    const U16x8 v = (__builtin_convertvector(l, U16x8) * (256 - w) + __builtin_convertvector(h, U16x8) * w) >> 8;
    const U8x8 bytes = __builtin_convertvector(v, U8x8);
    std::memcpy(out + i, &bytes, 8);
  }
  for (; i < n; ++i)
    out[i] = cols[i].f ? pixel::Lerp(at(cols[i].i0), at(cols[i].i1), cols[i].f) : at(cols[i].i0);
}

// The destination columns eight at a time, for the vector filter: per column
// its two texels (from the row's first texel in use) and both weights in
// each 16-bit half. Scaling up, a group's texels lie within eight in a row:
// one load and two permutes fetch them; other groups gather.
struct ColumnGroups {
  std::vector<int> base;              // per group: first texel of its window, or -1 to gather
  std::vector<std::int32_t> i0, i1;   // per column: from base, or from texel 0 when gathering
  std::vector<std::uint32_t> w0, w1;  // per column: 256 − f and f, twice
};

void GroupColumns(const Column* cols, int n, int first, int width, ColumnGroups& g) {
  const int groups = n / 8;
  g.base.resize(static_cast<std::size_t>(groups));
  for (auto* v : {&g.i0, &g.i1}) v->resize(static_cast<std::size_t>(groups) * 8);
  for (auto* v : {&g.w0, &g.w1}) v->resize(static_cast<std::size_t>(groups) * 8);
  for (int k = 0; k < groups; ++k) {
    int lo = width, hi = -1;
    for (int j = 8 * k; j < 8 * k + 8; ++j) {
      lo = std::min({lo, cols[j].i0 - first, cols[j].i1 - first});
      hi = std::max({hi, cols[j].i0 - first, cols[j].i1 - first});
    }
    int base = std::min(lo, width - 8);  // the window stays inside the row
    if (base < 0 || hi - base >= 8) base = -1;
    g.base[k] = base;
    const int from = first + std::max(base, 0);
    for (int j = 8 * k; j < 8 * k + 8; ++j) {
      g.i0[j] = cols[j].i0 - from;
      g.i1[j] = cols[j].i1 - from;
      g.w1[j] = cols[j].f | (cols[j].f << 16);
      g.w0[j] = (256 - cols[j].f) | ((256 - cols[j].f) << 16);
    }
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i Load8(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// LerpColumns for the groups' columns, eight at a time: each channel lerped
// in its own 16-bit lane (red and blue, then green and alpha), as Lerp does.
__attribute__((target("avx2"))) void LerpColumnsAvx2(const std::uint8_t* row, const ColumnGroups& g,
                                                     std::uint32_t* out) {
  const __m256i low = _mm256_set1_epi32(0x00FF00FF), high = _mm256_set1_epi32(static_cast<int>(0xFF00FF00u));
  const int groups = static_cast<int>(g.base.size());
  for (int k = 0; k < groups; ++k) {
    const __m256i j0 = Load8(g.i0.data() + 8 * k), j1 = Load8(g.i1.data() + 8 * k);
    __m256i p, q;
    if (g.base[k] >= 0) {
      const __m256i window = Load8(row + 4 * static_cast<std::ptrdiff_t>(g.base[k]));
      p = _mm256_permutevar8x32_epi32(window, j0);
      q = _mm256_permutevar8x32_epi32(window, j1);
    } else {
      p = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), j0, 4);
      q = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), j1, 4);
    }
    const __m256i w0 = Load8(g.w0.data() + 8 * k), w1 = Load8(g.w1.data() + 8 * k);
    // Each product at most 255 · 256, so each sum fits its sixteen bits.
    const __m256i rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, low), w0),
                                                          _mm256_mullo_epi16(_mm256_and_si256(q, low), w1)),
                                         8);
    const __m256i ag = _mm256_and_si256(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(p, 8), w0),
                                                         _mm256_mullo_epi16(_mm256_srli_epi16(q, 8), w1)),
                                        high);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * k), _mm256_or_si256(rb, ag));
  }
}
#endif

template <int Channels>
void BlendLine(std::uint8_t* d, const std::uint32_t* line, int n) {
  if constexpr (Channels == 4) {
    if (OpaqueRun(d, n)) {
      CompositeOpaqueRow<RowSource::Premultiplied, false>(d, reinterpret_cast<const std::uint8_t*>(line), n, {});
      return;
    }
  }
  for (int i = 0; i < n; ++i, d += Channels) Blend<Channels>(d, line[i]);
}

// One to one, no filtering: read, tint and blend in a single pass.
template <int SrcChannels, int DstChannels, bool Tinted>
void CopyRow(std::uint8_t* d, const std::uint8_t* s, int n, const Tint& t) {
  for (int i = 0; i < n; ++i, s += SrcChannels, d += DstChannels) {
    std::uint32_t p;
    if constexpr (SrcChannels == 4) {
      std::memcpy(&p, s, 4);
      const std::uint32_t a = p >> 24;
      if (a == 0) continue;
      if (a != 255) p = Premultiply(s[0], s[1], s[2], a);
    } else {
      p = Pack(s[0], s[1], s[2], 255);
    }
    if constexpr (Tinted) p = Apply(p, t);
    Blend<DstChannels>(d, p);
  }
}

template <bool Tinted>
void CopyRowAny(std::uint8_t* d, int dc, const std::uint8_t* s, int sc, int n, const Tint& t) {
  if (!Tinted && dc == 4 && sc == 4 && OpaqueRun(s, n)) {  // an opaque row covers: a plain copy
    std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
    return;
  }
  if (dc == 4 && (sc == 3 && !Tinted ? false : OpaqueRun(d, n))) {  // RGB8 untinted is a plain copy below
    sc == 4 ? CompositeOpaqueRow<RowSource::Straight, Tinted>(d, s, n, t)
            : CompositeOpaqueRow<RowSource::Rgb, Tinted>(d, s, n, t);
    return;
  }
  if (sc == 4)
    dc == 4 ? CopyRow<4, 4, Tinted>(d, s, n, t) : CopyRow<4, 3, Tinted>(d, s, n, t);
  else
    dc == 4 ? CopyRow<3, 4, Tinted>(d, s, n, t) : CopyRow<3, 3, Tinted>(d, s, n, t);
}

void TintLine(std::uint32_t* line, int n, const Tint& t) {
  for (int i = 0; i < n; ++i) line[i] = Apply(line[i], t);
}

// Blits at exactly twice the source's size, the camera picture's case:
// every destination pixel lies a quarter texel from one source texel towards
// a neighbour, so bilinear weighs them 3 : 1. Done as two averages rounded
// down, 16 bytes at a time; within one level of 255 of the general path's
// weighting. Only for opaque sources (premultiplying changes nothing) onto
// RGBA8 targets.
using U8x16 = std::uint8_t __attribute__((vector_size(16)));
using U32x4 = std::uint32_t __attribute__((vector_size(16)));

inline U8x16 Average(U8x16 a, U8x16 b) { return (a & b) + ((a ^ b) >> 1); }  // rounded down
inline U8x16 ThreeToOne(U8x16 a, U8x16 b) { return Average(a, Average(a, b)); }

// A source row of n opaque texels widened to 2n: out[2j] leans to texel j − 1,
// out[2j + 1] to texel j + 1, the ends clamped. An RGBA8 row is read where it
// lies; an RGB8 one is packed into texels first.
void DoubleRow(const std::uint8_t* src, int sc, int n, std::uint32_t* texels, std::uint32_t* out) {
  const std::uint8_t* t = src;
  if (sc == 3) {
    for (int i = 0; i < n; ++i) texels[i] = Pack(src[3 * i], src[3 * i + 1], src[3 * i + 2], 255);
    t = reinterpret_cast<const std::uint8_t*>(texels);
  }
  auto one = [&](int j) {  // texel j, its neighbours clamped to the row
    U8x16 cur{}, prev{}, next{};
    std::memcpy(&cur, t + 4 * j, 4);
    std::memcpy(&prev, t + 4 * std::max(j - 1, 0), 4);
    std::memcpy(&next, t + 4 * std::min(j + 1, n - 1), 4);
    const U8x16 even = ThreeToOne(cur, prev), odd = ThreeToOne(cur, next);
    std::memcpy(out + 2 * j, &even, 4);
    std::memcpy(out + 2 * j + 1, &odd, 4);
  };
  if (n <= 0) return;
  one(0);
  int j = 1;
  for (; j + 5 <= n; j += 4) {  // both neighbours of all four inside the row
    U8x16 cur, prev, next;
    std::memcpy(&cur, t + 4 * j, 16);
    std::memcpy(&prev, t + 4 * (j - 1), 16);
    std::memcpy(&next, t + 4 * (j + 1), 16);
    const U32x4 even = reinterpret_cast<U32x4>(ThreeToOne(cur, prev)), odd = reinterpret_cast<U32x4>(ThreeToOne(cur, next));
    const U32x4 lo = __builtin_shufflevector(even, odd, 0, 4, 1, 5), hi = __builtin_shufflevector(even, odd, 2, 6, 3, 7);
    std::memcpy(out + 2 * j, &lo, 16);
    std::memcpy(out + 2 * j + 4, &hi, 16);
  }
  for (; j < n; ++j) one(j);
}

// d = a and b weighed 3 : 1, n texels (packed, opaque) onto RGBA8.
void ThreeToOneRow(std::uint8_t* d, const std::uint32_t* a, const std::uint32_t* b, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    U8x16 x, y;
    std::memcpy(&x, a + i, 16);
    std::memcpy(&y, b + i, 16);
    const U8x16 v = ThreeToOne(x, y);
    std::memcpy(d + 4 * i, &v, 16);
  }
  for (; i < n; ++i) {
    U8x16 x{}, y{};
    std::memcpy(&x, a + i, 4);
    std::memcpy(&y, b + i, 4);
    const U8x16 v = ThreeToOne(x, y);
    std::memcpy(d + 4 * i, &v, 4);
  }
}

// Source-over of n packed premultiplied texels, tinted, onto RGBA8 pixels:
// two at a time where both pixels below are opaque (the screen, nearly
// always), one by one otherwise; pairs of clear texels are skipped. Every
// pixel gets what Blend gives it.
template <bool Tinted>
void CompositeRun(std::uint8_t* d, const std::uint32_t* s, int n, const Tint& t) {
  const auto r = static_cast<std::uint16_t>(t.r), g = static_cast<std::uint16_t>(t.g),
             b = static_cast<std::uint16_t>(t.b), a = static_cast<std::uint16_t>(t.a);
  const U16x8 tv = {r, g, b, a, r, g, b, a};
  constexpr std::uint64_t kBothAlphas = 0xFF000000FF000000ull;
  int i = 0;
  for (; i + 2 <= n; i += 2, d += 8) {
    std::uint64_t bits, below;
    std::memcpy(&bits, s + i, 8);
    if (bits == 0) continue;
    std::memcpy(&below, d, 8);
    if ((below & kBothAlphas) != kBothAlphas) {
      Blend<4>(d, Tinted ? Apply(s[i], t) : s[i]);
      Blend<4>(d + 4, Tinted ? Apply(s[i + 1], t) : s[i + 1]);
      continue;
    }
    U8x8 raw, under;
    std::memcpy(&raw, &bits, 8);
    std::memcpy(&under, &below, 8);
    U16x8 p = __builtin_convertvector(raw, U16x8);
    if constexpr (Tinted) p = (p * tv) >> 8;
    // Opaque below: the alpha lanes come out a + (255 − a) = 255.
    const U16x8 out = p + Div255(__builtin_convertvector(under, U16x8) * (255 - AlphaLanes(p)));
    const U8x8 bytes = __builtin_convertvector(out, U8x8);
    std::memcpy(d, &bytes, 8);
  }
  if (i < n) Blend<4>(d, Tinted ? Apply(s[i], t) : s[i]);
}

// A scaled opaque picture's row, untinted: rows a and b lerped (weight f of
// b) straight onto d, as CompositeLerpedOpaqueRow<false, true> does; with
// AVX2, eight pixels at a time (the camera picture on the screen, every
// frame the phone moves).
#if defined(__x86_64__)
__attribute__((target("avx2"))) void LerpOpaqueRowsAvx2(std::uint8_t* d, const std::uint32_t* a, const std::uint32_t* b,
                                                        std::uint32_t f, int n) {
  const __m256i wa = _mm256_set1_epi16(static_cast<short>(256 - f)), wb = _mm256_set1_epi16(static_cast<short>(f));
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    // Each product is at most 255 · 256: sixteen bits hold the sum.
    const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(x, zero), wa),
                                                          _mm256_mullo_epi16(_mm256_unpacklo_epi8(y, zero), wb)),
                                         8);
    const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(x, zero), wa),
                                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(y, zero), wb)),
                                         8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), _mm256_packus_epi16(lo, hi));
  }
  for (; i < n; ++i) {
    const std::uint32_t p = Lerp(a[i], b[i], f);
    std::memcpy(d + 4 * i, &p, 4);
  }
}
#endif

void LerpOpaqueRows(std::uint8_t* d, const std::uint32_t* a, const std::uint32_t* b, std::uint32_t f, int n) {
  if (f == 0) {  // a destination row on a source row's centre: that row as it is
    std::memcpy(d, a, static_cast<std::size_t>(n) * 4);
    return;
  }
#if defined(__x86_64__)
  static const bool avx2 = sampler::HasAvx2();
  if (avx2) return LerpOpaqueRowsAvx2(d, a, b, f, n);
#endif
  CompositeLerpedOpaqueRow<false, true>(d, a, b, f, n, {256, 256, 256, 256});
}

bool OpaqueTexels(const Texture& src) {
  if (src.KnownOpaque()) return true;
  const std::uint8_t* p = src.data();
  const std::size_t n = static_cast<std::size_t>(src.width()) * src.height();
  std::uint32_t all = 0xFF000000u;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t t;
    std::memcpy(&t, p + 4 * i, 4);
    all &= t;
  }
  return (all >> 24) == 255;
}

}  // namespace

/* CLIPPING */

void Painter::SetRowFiltering(RowFiltering how) { gRowFiltering.store(how, std::memory_order_relaxed); }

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

// Each destination row becomes a line of premultiplied texels, then is tinted
// and blended. Scaling up vertically, consecutive rows share source rows, so
// source rows are filtered horizontally once and kept (two at a time) and a
// row is one vertical lerp of two of them. Otherwise the two source rows are
// lerped vertically first over the span in use, then sampled horizontally.
bool Painter::DrawDoubled(Rect dst, PixelBounds b, const Texture& src, Color tint, Rect uv) {
  const int sw = src.width(), sh = src.height();
  if (_target.channels() != 4 || !(uv == Rect{0, 0, 1, 1}) || !MakeTint(tint).plain()) return false;
  if (dst.x != std::floor(dst.x) || dst.y != std::floor(dst.y) || dst.width != 2.0f * sw || dst.height != 2.0f * sh)
    return false;
  const int x0 = static_cast<int>(dst.x), y0 = static_cast<int>(dst.y);
  if (b.x0 != x0 || b.y0 != y0 || b.x1 != x0 + 2 * sw || b.y1 != y0 + 2 * sh) return false;  // wholly inside the clip
  if (!OpaqueTexels(src)) return false;
  thread_local std::vector<std::uint32_t> texels, rows[3];
  texels.resize(static_cast<std::size_t>(sw) + 2);
  for (auto& r : rows) r.resize(static_cast<std::size_t>(2 * sw));
  const int sc = src.channels();
  int turn = 0;
  auto widened = [&](int y) -> const std::uint32_t* {  // source row y, clamped, widened; three held in turn
    y = std::clamp(y, 0, sh - 1);
    std::vector<std::uint32_t>& r = rows[turn++ % 3];
    DoubleRow(src.data() + static_cast<std::size_t>(y) * sw * sc, sc, sw, texels.data(), r.data());
    return r.data();
  };
  const std::uint32_t* below = widened(-1);
  const std::uint32_t* cur = widened(0);
  for (int j = 0; j < sh; ++j) {
    const std::uint32_t* above = widened(j + 1);
    ThreeToOneRow(PixelAt(_target, x0, y0 + 2 * j), cur, below, 2 * sw);
    ThreeToOneRow(PixelAt(_target, x0, y0 + 2 * j + 1), cur, above, 2 * sw);
    below = cur;
    cur = above;
  }
  return true;
}

void Painter::DrawTexture(Rect dst, const Texture& src, Color tint, Rect uv, Filter filter) {
  const int sw = src.width(), sh = src.height();
  if (sw == 0 || sh == 0 || dst.width <= 0 || dst.height <= 0 || tint.a <= 0) return;
  PixelBounds b = Cover(dst);
  if (b.empty()) return;
  if (filter == Filter::Bilinear && DrawDoubled(dst, b, src, tint, uv)) return;

  thread_local std::vector<Column> cols;
  thread_local std::vector<std::uint32_t> line, span, row, cacheA, cacheB;
  const int n = b.x1 - b.x0;
  cols.resize(static_cast<std::size_t>(n));
  line.resize(static_cast<std::size_t>(n));

  // Texel coordinate of a destination pixel centre, measured from the first
  // texel's centre (so nearest rounds and bilinear weights the neighbours).
  constexpr double shift = 0.5;
  const double sx0 = static_cast<double>(uv.x) * sw, sxStep = static_cast<double>(uv.width) * sw / dst.width;
  const double sy0 = static_cast<double>(uv.y) * sh, syStep = static_cast<double>(uv.height) * sh / dst.height;
  int minX = sw, maxX = -1;
  bool identity = true;  // columns map one to one onto consecutive texels
  for (int i = 0; i < n; ++i) {
    const double s = sx0 + (b.x0 + i + 0.5 - dst.x) * sxStep - shift;
    cols[i] = Sample(s, sw, filter);
    minX = std::min({minX, cols[i].i0, cols[i].i1});
    maxX = std::max({maxX, cols[i].i0, cols[i].i1});
    identity = identity && cols[i].f == 0 && cols[i].i0 == cols[0].i0 + i;
  }

  const Tint t = MakeTint(tint);
  const bool tinted = !t.plain();
  const int sc = src.channels(), dc = _target.channels();
  const std::uint8_t* texels = src.data();
  auto texel = [&](int x, int y) { return texels + (static_cast<std::size_t>(y) * sw + x) * sc; };
  const bool rowsShared = std::fabs(syStep) < 1.0;
  const int width = maxX - minX + 1;  // texels of a source row in use
  const RowFiltering filtering = gRowFiltering.load(std::memory_order_relaxed);
#if defined(__x86_64__)
  static const bool avx2 = sampler::HasAvx2();
  const bool vector = rowsShared && !identity && filtering == RowFiltering::Fastest && avx2 && n >= 8;
#else
  const bool vector = false;
#endif
  thread_local ColumnGroups groups;
  if (vector) GroupColumns(cols.data(), n, minX, width, groups);
  // A source row filtered horizontally onto the destination columns; true
  // when it is known to be opaque. Opaque texels are their own premultiplied
  // values, so an opaque row (every row of a camera picture) is lerped
  // straight from the source.
  auto filterRow = [&](int y, std::uint32_t* out) {
    const std::uint8_t* r = texel(minX, y);
    if (filtering != RowFiltering::General && (sc == 3 || OpaqueRun(r, width))) {
      if (sc == 3) {
        ReadTexels(r, sc, width, row.data());
        r = reinterpret_cast<const std::uint8_t*>(row.data());
      }
      if (identity) {
        std::memcpy(out, r, static_cast<std::size_t>(n) * 4);
        return true;
      }
#if defined(__x86_64__)
      if (vector) {
        LerpColumnsAvx2(r, groups, out);
        const int done = 8 * (n / 8);
        LerpColumns(r, minX, cols.data() + done, n - done, out + done);
        return true;
      }
#endif
      LerpColumns(r, minX, cols.data(), n, out);
      return true;
    }
    if (identity) {
      for (int i = 0; i < n; ++i) out[i] = ReadTexel(r + i * sc, sc);
      return false;
    }
    // Each texel of the row premultiplied once, then lerped per column.
    ReadTexels(r, sc, width, row.data());
    LerpColumns(reinterpret_cast<const std::uint8_t*>(row.data()), minX, cols.data(), n, out);
    return false;
  };

  const bool opaque = sc == 3 && t.a == 256;  // covers whatever is below: nothing to blend
  if (rowsShared) {
    cacheA.resize(static_cast<std::size_t>(n));
    cacheB.resize(static_cast<std::size_t>(n));
    row.resize(static_cast<std::size_t>(width));
  } else {
    span.resize(static_cast<std::size_t>(width));
  }
  int rowA = -1, rowB = -1;  // source rows held in cacheA / cacheB
  bool opaqueA = false, opaqueB = false;  // every texel of the held row opaque
  auto allOpaque = [&](const std::uint32_t* r) {
    std::uint32_t all = 0xFF000000u;
    for (int i = 0; i < n; ++i) all &= r[i];
    return (all >> 24) == 255;
  };
  auto cached = [&](int y, int keep) -> const std::uint32_t* {
    if (rowA == y) return cacheA.data();
    if (rowB == y) return cacheB.data();
    if (rowA == keep) {  // replace the one not needed
      opaqueB = filterRow(y, cacheB.data()) || sc == 3 || allOpaque(cacheB.data());
      rowB = y;
      return cacheB.data();
    }
    opaqueA = filterRow(y, cacheA.data()) || sc == 3 || allOpaque(cacheA.data());
    rowA = y;
    return cacheA.data();
  };
  auto opaqueRow = [&](const std::uint32_t* r) { return r == cacheA.data() ? opaqueA : opaqueB; };

  for (int y = b.y0; y < b.y1; ++y) {
    const Column v = Sample(sy0 + (y + 0.5 - dst.y) * syStep - shift, sh, filter);
    if (rowsShared) {
      const std::uint32_t* r0 = cached(v.i0, v.i1);
      std::uint8_t* d = PixelAt(_target, b.x0, y);
      // An opaque picture (a camera image) covers whatever is below.
      const std::uint32_t* r1 = v.f ? cached(v.i1, v.i0) : r0;
      const bool covers = opaque || (t.a == 256 && opaqueRow(r0) && opaqueRow(r1));
      if (dc == 4 && (covers || OpaqueRun(d, n))) {  // the usual case: lerp, tint and blend in one pass
        if (covers)
          tinted ? CompositeLerpedOpaqueRow<true, true>(d, r0, r1, v.f, n, t)
                 : LerpOpaqueRows(d, r0, r1, v.f, n);
        else
          tinted ? CompositeLerpedOpaqueRow<true, false>(d, r0, r1, v.f, n, t)
                 : CompositeLerpedOpaqueRow<false, false>(d, r0, r1, v.f, n, t);
        continue;
      }
      if (v.f == 0) {
        std::copy(r0, r0 + n, line.begin());
      } else {
        for (int i = 0; i < n; ++i) line[i] = Lerp(r0[i], r1[i], v.f);
      }
    } else if (identity && v.f == 0) {
      std::uint8_t* d = PixelAt(_target, b.x0, y);
      const std::uint8_t* r = texel(cols[0].i0, v.i0);
      tinted ? CopyRowAny<true>(d, dc, r, sc, n, t) : CopyRowAny<false>(d, dc, r, sc, n, t);
      continue;
    } else {
      const std::uint8_t* r0 = texel(minX, v.i0);
      const std::uint8_t* r1 = texel(minX, v.i1);
      for (int i = 0; i < width; ++i) {
        const std::uint32_t p = ReadTexel(r0 + i * sc, sc);
        span[i] = v.f ? Lerp(p, ReadTexel(r1 + i * sc, sc), v.f) : p;
      }
      for (int i = 0; i < n; ++i) {
        const Column& c = cols[i];
        const std::uint32_t p = span[c.i0 - minX];
        line[i] = c.f ? Lerp(p, span[c.i1 - minX], c.f) : p;
      }
    }
    if (tinted) TintLine(line.data(), n, t);
    std::uint8_t* d = PixelAt(_target, b.x0, y);
    dc == 4 ? BlendLine<4>(d, line.data(), n) : BlendLine<3>(d, line.data(), n);
  }
}

/* PREPARED PICTURES */

PreparedPicture::PreparedPicture(const Texture& picture) : _width(picture.width()), _height(picture.height()) {
  if (empty()) {
    _width = _height = 0;
    return;
  }
  const std::size_t count = static_cast<std::size_t>(_width) * _height;
  _texels.resize(count);
  ReadTexels(picture.data(), picture.channels(), static_cast<int>(count), _texels.data());
  // Short opaque stretches and short clear gaps stay inside a blended run:
  // a run costs more than blending a few texels.
  constexpr int kMinRun = 8;
  std::uint32_t all = 0xFF000000u;
  _rowRuns.reserve(static_cast<std::size_t>(_height) + 1);
  for (int y = 0; y < _height; ++y) {
    _rowRuns.push_back(static_cast<int>(_runs.size()));
    const std::uint32_t* t = _texels.data() + static_cast<std::size_t>(y) * _width;
    auto clear = [&](int i) { return t[i] == 0; };  // premultiplied: zero exactly when alpha is
    auto opaque = [&](int i) { return (t[i] >> 24) == 255; };
    auto stretch = [&](int i, auto same) {
      int e = i;
      while (e < _width && same(e)) ++e;
      return e;
    };
    for (int i = 0; i < _width; ++i) all &= t[i];
    int x = 0;
    for (;;) {
      x = stretch(x, clear);
      if (x == _width) break;
      if (const int e = stretch(x, opaque); e - x >= kMinRun) {
        _runs.push_back({x, e, true});
        x = e;
        continue;
      }
      int i = x;  // a blended run, up to a long clear gap, a long opaque stretch or the row's end
      while (i < _width) {
        if (clear(i)) {
          const int e = stretch(i, clear);
          if (e == _width || e - i >= kMinRun) break;
          i = e;
        } else if (opaque(i)) {
          const int e = stretch(i, opaque);
          if (e - i >= kMinRun) break;
          i = e;
        } else {
          ++i;
        }
      }
      _runs.push_back({x, i, false});
      x = i;
    }
  }
  _rowRuns.push_back(static_cast<int>(_runs.size()));
  _opaque = (all >> 24) == 255;
}

void Painter::DrawPrepared(int x, int y, const PreparedPicture& picture, Color tint) {
  if (picture.empty() || tint.a <= 0) return;
  const PixelBounds b{std::max(x, _clip.x0), std::max(y, _clip.y0), std::min(x + picture.width(), _clip.x1),
                      std::min(y + picture.height(), _clip.y1)};
  if (b.empty()) return;
  const Tint t = MakeTint(tint);
  const bool tinted = !t.plain();
  const int ch = _target.channels();
  for (int row = b.y0; row < b.y1; ++row) {
    const int sy = row - y;
    const std::uint32_t* texels = picture._texels.data() + static_cast<std::size_t>(sy) * picture.width();
    std::uint8_t* line = PixelAt(_target, 0, row);
    for (int k = picture._rowRuns[sy]; k < picture._rowRuns[sy + 1]; ++k) {
      const PreparedPicture::Run& r = picture._runs[k];
      const int x0 = std::max(x + r.x0, b.x0), x1 = std::min(x + r.x1, b.x1);
      if (x0 >= x1) continue;
      std::uint8_t* d = line + static_cast<std::size_t>(x0) * ch;
      const std::uint32_t* s = texels + (x0 - x);
      const int n = x1 - x0;
      if (ch == 4) {
        if (r.opaque && !tinted)
          std::memcpy(d, s, static_cast<std::size_t>(n) * 4);  // opaque texels: premultiplied is straight
        else
          tinted ? CompositeRun<true>(d, s, n, t) : CompositeRun<false>(d, s, n, t);
      } else {
        for (int i = 0; i < n; ++i, d += 3) Blend<3>(d, tinted ? Apply(s[i], t) : s[i]);
      }
    }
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
