#include "engine/render/Sampler.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Both variants weigh texels as Lerp does, four or eight pixels at a time:
// red and blue of every texel sit in one pair of 16-bit lanes, green and
// alpha in another, and each lerp p·(256 − f) + q·f is worked as
// p·256 + (q − p)·f in wrapping 16-bit lanes. The true sum lies in
// 0..65280, so the wrapped one is the same number and the results are the
// scalar formula's to the bit.

namespace engine::pixel {

namespace {

using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using U64x2 = std::uint64_t __attribute__((vector_size(16)));

inline U16x8 Lanes16(U32x4 v) { return (U16x8)v; }
inline U32x4 Lanes32(U16x8 v) { return (U32x4)v; }

// 256 × the lerp of p to q by f (each 16-bit lane).
inline U16x8 Lerp256(U16x8 p, U16x8 q, U16x8 f) { return (p << 8) + (q - p) * f; }

// Bilinear of four pixels' corner texels with weights wx, wy (0..255, in
// both 16-bit halves of each pixel's lane).
inline U32x4 Bilinear4(U32x4 tl, U32x4 tr, U32x4 bl, U32x4 br, U32x4 wx, U32x4 wy) {
  const U32x4 low = {0x00FF00FFu, 0x00FF00FFu, 0x00FF00FFu, 0x00FF00FFu};
  const U16x8 fx = Lanes16(wx), fy = Lanes16(wy);
  const U16x8 topRb = Lerp256(Lanes16(tl & low), Lanes16(tr & low), fx) >> 8;
  const U16x8 topAg = Lerp256(Lanes16((tl >> 8) & low), Lanes16((tr >> 8) & low), fx) >> 8;
  const U16x8 bottomRb = Lerp256(Lanes16(bl & low), Lanes16(br & low), fx) >> 8;
  const U16x8 bottomAg = Lerp256(Lanes16((bl >> 8) & low), Lanes16((br >> 8) & low), fx) >> 8;
  const U32x4 rb = Lanes32(Lerp256(topRb, bottomRb, fy) >> 8);
  const U32x4 ag = Lanes32(Lerp256(topAg, bottomAg, fy)) & ~low;  // already in place: × 256
  return rb | ag;
}

// The top-left texel of the sample at (s, t), 16.16 and not negative.
inline const std::uint32_t* At(const std::uint32_t* tex, std::size_t w, std::uint32_t s, std::uint32_t t) {
  return tex + static_cast<std::size_t>(t >> 16) * w + (s >> 16);
}

// Two texel pairs (8 bytes each) side by side.
inline U32x4 Pairs(const std::uint32_t* a, const std::uint32_t* b) {
  std::uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  const U64x2 v = {x, y};
  return (U32x4)v;
}

}  // namespace

namespace sampler {

void RunPortable(const std::uint32_t* __restrict tex, std::size_t w, std::int32_t S, std::int32_t T, std::int32_t dS,
                 std::int32_t dT, int count, std::uint32_t* __restrict out) {
  // Unsigned steps: the coordinates one step past the run's end are never
  // used, but must not overflow on the way.
  auto s = static_cast<std::uint32_t>(S), t = static_cast<std::uint32_t>(T);
  const auto ds = static_cast<std::uint32_t>(dS), dt = static_cast<std::uint32_t>(dT);
  const U32x4 steps = {0, 1, 2, 3};
  int k = 0;
  for (; k + 4 <= count; k += 4, s += 4 * ds, t += 4 * dt) {
    const U32x4 sv = s + steps * ds, tv = t + steps * dt;
    const std::uint32_t* p[4];
    for (int i = 0; i < 4; ++i) p[i] = At(tex, w, sv[i], tv[i]);
    // Each pixel's left and right texels are neighbours: one 8-byte load a row.
    const U32x4 top01 = Pairs(p[0], p[1]), top23 = Pairs(p[2], p[3]);
    const U32x4 bottom01 = Pairs(p[0] + w, p[1] + w), bottom23 = Pairs(p[2] + w, p[3] + w);
    const U32x4 v = Bilinear4(
        __builtin_shufflevector(top01, top23, 0, 2, 4, 6), __builtin_shufflevector(top01, top23, 1, 3, 5, 7),
        __builtin_shufflevector(bottom01, bottom23, 0, 2, 4, 6), __builtin_shufflevector(bottom01, bottom23, 1, 3, 5, 7),
        ((sv >> 8) & 255) * 0x10001u, ((tv >> 8) & 255) * 0x10001u);
    std::memcpy(out + k, &v, 16);
  }
  for (; k < count; ++k, s += ds, t += dt) {
    const std::uint32_t* p = At(tex, w, s, t);
    const std::uint32_t v = Bilinear(p, p + w, (s >> 8) & 255, (t >> 8) & 255);
    std::memcpy(out + k, &v, 4);  // out may be a picture's bytes
  }
}

void SegmentsPortable(const std::uint32_t* __restrict tex, std::size_t w, const Segment* segments, int count) {
  for (const Segment* g = segments; g != segments + count; ++g) RunPortable(tex, w, g->s, g->t, g->ds, g->dt, g->count, g->out);
}

#if defined(__x86_64__)

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

namespace {

__attribute__((target("avx2"))) inline __m256i Lerp256(__m256i p, __m256i q, __m256i f) {
  return _mm256_add_epi16(_mm256_slli_epi16(p, 8), _mm256_mullo_epi16(_mm256_sub_epi16(q, p), f));
}

__attribute__((target("avx2"))) inline __m128i Pairs2(const std::uint32_t* row, std::int32_t i, std::int32_t j) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + j)));
}

// The left and right texels of eight pixels at offsets at in row, from one
// 8-byte load each: plain loads beat gathers here.
__attribute__((target("avx2"))) inline void Texels8(const std::uint32_t* row, const std::int32_t* at, __m256i& left,
                                                    __m256i& right) {
  // Pixels 0 1 | 4 5 and 2 3 | 6 7, so that the shuffles leave them in order.
  const __m256 a = _mm256_castsi256_ps(
      _mm256_inserti128_si256(_mm256_castsi128_si256(Pairs2(row, at[0], at[1])), Pairs2(row, at[4], at[5]), 1));
  const __m256 b = _mm256_castsi256_ps(
      _mm256_inserti128_si256(_mm256_castsi128_si256(Pairs2(row, at[2], at[3])), Pairs2(row, at[6], at[7]), 1));
  left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
  right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

}  // namespace

namespace {

// What every 8-pixel step needs besides the coordinates: built once a run
// (or once for all of a span's segments).
struct Lanes8 {
  __m256i width, low, high, fraction;
};

__attribute__((target("avx2"))) inline Lanes8 MakeLanes8(std::size_t w) {
  return {_mm256_set1_epi32(static_cast<int>(w)), _mm256_set1_epi32(0x00FF00FF),
          _mm256_set1_epi32(static_cast<int>(0xFF00FF00u)),
          // Byte 1 of each lane (the 8-bit fraction) into both of its 16-bit halves.
          _mm256_setr_epi8(1, -128, 1, -128, 5, -128, 5, -128, 9, -128, 9, -128, 13, -128, 13, -128, 1, -128, 1, -128, 5,
                           -128, 5, -128, 9, -128, 9, -128, 13, -128, 13, -128)};
}

// The eight bilinear samples at 16.16 coordinates s, t.
__attribute__((target("avx2"))) inline __m256i Sample8(const std::uint32_t* tex, std::size_t w, const Lanes8& c,
                                                      __m256i s, __m256i t) {
  alignas(32) std::int32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                     _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(t, 16), c.width), _mm256_srai_epi32(s, 16)));
  __m256i tl, tr, bl, br;
  Texels8(tex, at, tl, tr);
  Texels8(tex + w, at, bl, br);
  const __m256i low = c.low;
  const __m256i fx = _mm256_shuffle_epi8(s, c.fraction), fy = _mm256_shuffle_epi8(t, c.fraction);
  const __m256i topRb = _mm256_srli_epi16(Lerp256(_mm256_and_si256(tl, low), _mm256_and_si256(tr, low), fx), 8);
  const __m256i topAg = _mm256_srli_epi16(
      Lerp256(_mm256_and_si256(_mm256_srli_epi32(tl, 8), low), _mm256_and_si256(_mm256_srli_epi32(tr, 8), low), fx), 8);
  const __m256i bottomRb = _mm256_srli_epi16(Lerp256(_mm256_and_si256(bl, low), _mm256_and_si256(br, low), fx), 8);
  const __m256i bottomAg = _mm256_srli_epi16(
      Lerp256(_mm256_and_si256(_mm256_srli_epi32(bl, 8), low), _mm256_and_si256(_mm256_srli_epi32(br, 8), low), fx), 8);
  const __m256i rb = _mm256_srli_epi16(Lerp256(topRb, bottomRb, fy), 8);
  const __m256i ag = _mm256_and_si256(Lerp256(topAg, bottomAg, fy), c.high);
  return _mm256_or_si256(rb, ag);
}

}  // namespace

__attribute__((target("avx2"))) void RunAvx2(const std::uint32_t* __restrict tex, std::size_t w, std::int32_t S,
                                             std::int32_t T, std::int32_t dS, std::int32_t dT, int count,
                                             std::uint32_t* __restrict out) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i s = _mm256_add_epi32(_mm256_set1_epi32(S), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dS)));
  __m256i t = _mm256_add_epi32(_mm256_set1_epi32(T), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dT)));
  const __m256i stepS = _mm256_slli_epi32(_mm256_set1_epi32(dS), 3), stepT = _mm256_slli_epi32(_mm256_set1_epi32(dT), 3);
  const Lanes8 c = MakeLanes8(w);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), Sample8(tex, w, c, s, t));
    s = _mm256_add_epi32(s, stepS);
    t = _mm256_add_epi32(t, stepT);
  }
  if (k < count) {
    const auto done = static_cast<std::uint32_t>(k);
    RunPortable(tex, w, static_cast<std::int32_t>(static_cast<std::uint32_t>(S) + static_cast<std::uint32_t>(dS) * done),
                static_cast<std::int32_t>(static_cast<std::uint32_t>(T) + static_cast<std::uint32_t>(dT) * done), dS, dT,
                count - k, out + k);
  }
}

__attribute__((target("avx2"))) void SegmentsAvx2(const std::uint32_t* __restrict tex, std::size_t w,
                                                  const Segment* segments, int count) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const Lanes8 c = MakeLanes8(w);
  for (const Segment* g = segments; g != segments + count; ++g) {
    const __m256i dS = _mm256_set1_epi32(g->ds), dT = _mm256_set1_epi32(g->dt);
    __m256i s = _mm256_add_epi32(_mm256_set1_epi32(g->s), _mm256_mullo_epi32(lane, dS));
    __m256i t = _mm256_add_epi32(_mm256_set1_epi32(g->t), _mm256_mullo_epi32(lane, dT));
    int k = 0;
    for (; k + 8 <= g->count; k += 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(g->out + k), Sample8(tex, w, c, s, t));
      s = _mm256_add_epi32(s, _mm256_slli_epi32(dS, 3));
      t = _mm256_add_epi32(t, _mm256_slli_epi32(dT, 3));
    }
    if (k < g->count) {
      // The rest as one step: lanes past the end repeat the last pixel's
      // coordinates, so nothing outside the texture is read.
      const __m256i rest = _mm256_set1_epi32(g->count - k);
      const __m256i upTo = _mm256_min_epi32(lane, _mm256_sub_epi32(rest, _mm256_set1_epi32(1)));
      const auto done = static_cast<std::uint32_t>(k);
      const auto s0 = static_cast<std::int32_t>(static_cast<std::uint32_t>(g->s) + static_cast<std::uint32_t>(g->ds) * done);
      const auto t0 = static_cast<std::int32_t>(static_cast<std::uint32_t>(g->t) + static_cast<std::uint32_t>(g->dt) * done);
      s = _mm256_add_epi32(_mm256_set1_epi32(s0), _mm256_mullo_epi32(upTo, dS));
      t = _mm256_add_epi32(_mm256_set1_epi32(t0), _mm256_mullo_epi32(upTo, dT));
      // Through a buffer: masked stores are slow on some processors.
      alignas(32) std::uint32_t buffer[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(buffer), Sample8(tex, w, c, s, t));
      std::memcpy(g->out + k, buffer, static_cast<std::size_t>(g->count - k) * 4);
    }
  }
}

#endif

}  // namespace sampler

void SampleRun(const std::uint32_t* __restrict tex, std::size_t w, std::int32_t S, std::int32_t T, std::int32_t dS,
               std::int32_t dT, int count, std::uint32_t* __restrict out) {
#if defined(__x86_64__)
  static const bool avx2 = sampler::HasAvx2();
  if (avx2) return sampler::RunAvx2(tex, w, S, T, dS, dT, count, out);
#endif
  sampler::RunPortable(tex, w, S, T, dS, dT, count, out);
}

void SampleSegments(const std::uint32_t* __restrict tex, std::size_t w, const Segment* segments, int count) {
#if defined(__x86_64__)
  static const bool avx2 = sampler::HasAvx2();
  if (avx2) return sampler::SegmentsAvx2(tex, w, segments, count);
#endif
  sampler::SegmentsPortable(tex, w, segments, count);
}

}  // namespace engine::pixel
