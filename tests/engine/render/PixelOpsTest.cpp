// The vectorized pixel helpers give exactly what their plain forms give.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/PixelOps.h"

using namespace engine::pixel;

namespace {

// Premultiplied texels from a fixed sequence: any colour at or below its alpha.
std::vector<std::uint32_t> Texels(int n, std::uint32_t seed) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint32_t a = (i % 5 == 0) ? 255 : (i % 7 == 0) ? 0 : (seed >> 24);
    auto channel = [&](int shift) { return a ? ((seed >> shift) & 0xFF) % (a + 1) : 0; };
    out.push_back(Pack(channel(0), channel(8), channel(16), a));
  }
  return out;
}

}  // namespace

TEST(PixelOps, BilinearEqualsTheNestedLerps) {
  const auto texels = Texels(64, 7);
  for (int i = 0; i + 1 < 32; ++i)
    for (std::uint32_t fx : {0u, 1u, 77u, 128u, 200u, 255u})
      for (std::uint32_t fy : {0u, 3u, 128u, 254u, 255u}) {
        const std::uint32_t* top = &texels[i];
        const std::uint32_t* bottom = &texels[32 + i];
        const std::uint32_t expected = Lerp(Lerp(top[0], top[1], fx), Lerp(bottom[0], bottom[1], fx), fy);
        ASSERT_EQ(Bilinear(top, bottom, fx, fy), expected) << "texel " << i << " fx " << fx << " fy " << fy;
      }
}

TEST(PixelOpsRows, LerpedRowCompositeEqualsLerpThenBlendPerPixel) {
  struct Case {
    const char* what;
    Tint tint;
    bool opaque;  // rows and tint opaque, the Opaque form
  } cases[] = {
      {"untinted", {256, 256, 256, 256}, false},
      {"tinted and faded", {180, 90, 200, 200}, false},  // premultiplied, as MakeTint makes them
      {"opaque rows, untinted", {256, 256, 256, 256}, true},
      {"opaque rows, tinted in colour only", {100, 256, 30, 256}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int n : {1, 2, 7, 16}) {  // odd lengths reach the one-pixel tail
      auto a = Texels(n, 11), b = Texels(n, 12);
      if (c.opaque)
        for (auto* row : {&a, &b})
          for (auto& p : *row) p |= 0xFF000000u;
      // The opaque form must not depend on what is below, so give it a see-through row.
      const auto below = Texels(n, 13);
      for (std::uint32_t f : {0u, 64u, 256u}) {
        std::vector<std::uint8_t> fast(4 * n), plain(4 * n);
        for (int i = 0; i < n; ++i) {
          const std::uint32_t d = c.opaque ? below[i] : (below[i] | 0xFF000000u);
          std::memcpy(&fast[4 * i], &d, 4);
          std::memcpy(&plain[4 * i], &d, 4);
        }
        if (c.opaque)
          c.tint.plain() ? CompositeLerpedOpaqueRow<false, true>(fast.data(), a.data(), b.data(), f, n, c.tint)
                         : CompositeLerpedOpaqueRow<true, true>(fast.data(), a.data(), b.data(), f, n, c.tint);
        else
          c.tint.plain() ? CompositeLerpedOpaqueRow<false, false>(fast.data(), a.data(), b.data(), f, n, c.tint)
                         : CompositeLerpedOpaqueRow<true, false>(fast.data(), a.data(), b.data(), f, n, c.tint);
        for (int i = 0; i < n; ++i) Blend<4>(&plain[4 * i], Apply(Lerp(a[i], b[i], f), c.tint));
        ASSERT_EQ(fast, plain) << "n " << n << " f " << f;
      }
    }
  }
}

TEST(PixelOps, ReadTexelsEqualsReadTexelOneByOne) {
  for (int channels : {4, 3}) {
    SCOPED_TRACE(channels);
    std::vector<std::uint8_t> bytes;
    std::uint32_t seed = 5;
    for (int i = 0; i < 9 * channels; ++i) {
      seed = seed * 1664525u + 1013904223u;
      bytes.push_back(static_cast<std::uint8_t>(i % 4 == 3 && i % 8 == 3 ? 255 : seed >> 24));  // some opaque
    }
    if (channels == 4) bytes[7] = 0;  // and a clear one
    std::vector<std::uint32_t> out(9);
    ReadTexels(bytes.data(), channels, 9, out.data());  // odd: the last one alone
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], ReadTexel(&bytes[i * channels], channels)) << i;
  }
}
