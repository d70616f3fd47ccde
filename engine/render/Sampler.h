#pragma once
// Bilinear texel sampling for the renderer's world faces (engine-internal).
// Texels are packed premultiplied RGBA8 (see PixelOps.h); coordinates count
// from the first texel's centre.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/render/PixelOps.h"

namespace engine::pixel {

// Bilinear and clamped; si and ti in texels, 8-bit fixed point.
inline std::uint32_t SampleFixed(const std::uint32_t* texels, int w, int h, int si, int ti) {
  const auto fx = static_cast<std::uint32_t>(si & 255), fy = static_cast<std::uint32_t>(ti & 255);
  const int x0 = std::clamp(si >> 8, 0, w - 1), x1 = std::clamp((si >> 8) + 1, 0, w - 1);
  const int y0 = std::clamp(ti >> 8, 0, h - 1), y1 = std::clamp((ti >> 8) + 1, 0, h - 1);
  const std::uint32_t* r0 = texels + static_cast<std::size_t>(y0) * w;
  const std::uint32_t* r1 = texels + static_cast<std::size_t>(y1) * w;
  return Lerp(Lerp(r0[x0], r0[x1], fx), Lerp(r1[x0], r1[x1], fx), fy);
}

// The same with s and t as floats.
inline std::uint32_t SampleTexture(const std::uint32_t* texels, int w, int h, float s, float t) {
  const int si = static_cast<int>(s * 256.0f + 65536.0f) - 65536;  // floor for s > -256
  const int ti = static_cast<int>(t * 256.0f + 65536.0f) - 65536;
  return SampleFixed(texels, w, h, si, ti);
}

// count texels sampled bilinearly from (S, T) stepping by (dS, dT), in 16.16
// fixed point, into out: every sample within the texture (row width w) with
// a neighbour right and up, so nothing is clamped. The same values as
// SampleFixed(S >> 8, T >> 8) at each step. Picks the widest vector code the
// processor runs.
void SampleRun(const std::uint32_t* __restrict tex, std::size_t w, std::int32_t S, std::int32_t T, std::int32_t dS,
               std::int32_t dT, int count, std::uint32_t* __restrict out);

// One run of a span for SampleSegments: count texels from (s, t) stepping
// by (ds, dt) into out, every sample within as SampleRun needs.
struct Segment {
  std::int32_t s, t, ds, dt;
  int count;
  std::uint32_t* out;
};

// Every run of segments the same as SampleRun on each, the lane set-up done
// once for all: a span's segments are short (about eight texels), so the
// per-call work would otherwise weigh as much as the sampling.
void SampleSegments(const std::uint32_t* __restrict tex, std::size_t w, const Segment* segments, int count);

namespace sampler {
// The variants SampleRun and SampleSegments choose between, open to tests so
// each is checked on machines that have it.
void SegmentsPortable(const std::uint32_t* __restrict tex, std::size_t w, const Segment* segments, int count);
void RunPortable(const std::uint32_t* __restrict tex, std::size_t w, std::int32_t S, std::int32_t T, std::int32_t dS,
                 std::int32_t dT, int count, std::uint32_t* __restrict out);
#if defined(__x86_64__)
bool HasAvx2();
void RunAvx2(const std::uint32_t* __restrict tex, std::size_t w, std::int32_t S, std::int32_t T, std::int32_t dS,
             std::int32_t dT, int count, std::uint32_t* __restrict out);
void SegmentsAvx2(const std::uint32_t* __restrict tex, std::size_t w, const Segment* segments, int count);
#endif
}  // namespace sampler

}  // namespace engine::pixel
