// The filters of the decoder's photo passes, on pictures small enough to
// check by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/qrdecode/GreyFilters.h"

using namespace platform::qrdecode;

namespace {

GreyImage Picture(int w, int h, std::vector<std::uint8_t> px) { return {w, h, std::move(px)}; }

GreyImage Flat(int w, int h, std::uint8_t v) { return {w, h, std::vector<std::uint8_t>(std::size_t(w) * h, v)}; }

// Dark on the left half, light on the right, scaled into [lo, hi].
GreyImage Step(int w, int h, std::uint8_t lo, std::uint8_t hi) {
  GreyImage g = Flat(w, h, lo);
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) g.px[std::size_t(y) * w + x] = hi;
  return g;
}

std::uint8_t At(const GreyImage& g, int x, int y) { return g.px[std::size_t(y) * g.width + x]; }

}  // namespace

TEST(GreyFilters, ShrinkAveragesBlocksAlongEachAxis) {
  const auto g = Picture(4, 2, {0, 100, 200, 255,  //
                                50, 150, 0, 1});
  const auto both = Shrink(g, 2, 2);
  ASSERT_EQ(both.width, 2);
  ASSERT_EQ(both.height, 1);
  EXPECT_EQ(At(both, 0, 0), 75);   // (0 + 100 + 50 + 150) / 4
  EXPECT_EQ(At(both, 1, 0), 114);  // (200 + 255 + 0 + 1) / 4, rounded
  const auto rows = Shrink(g, 1, 2);  // a code seen at a slant: rows squeezed
  ASSERT_EQ(rows.width, 4);
  ASSERT_EQ(rows.height, 1);
  EXPECT_EQ(rows.px, (std::vector<std::uint8_t>{25, 125, 100, 128}));
}

TEST(GreyFilters, ShrinkIsTheBlockMeanForEveryFactorAndSize) {
  // Each output pixel the rounded mean of its block, the block's rows and
  // columns past the picture's edge standing in by the last ones; the
  // sizes leave a remainder, or are smaller than one block.
  GreyImage g = Flat(13, 11, 0);
  for (std::size_t i = 0; i < g.px.size(); ++i) g.px[i] = static_cast<std::uint8_t>((i * 37 + i / 13 * 11) % 256);
  auto mean = [&](const GreyImage& in, int fx, int fy, int x, int y) {
    int sum = 0;
    for (int dy = 0; dy < fy; ++dy)
      for (int dx = 0; dx < fx; ++dx) sum += At(in, std::min(in.width - 1, x * fx + dx), std::min(in.height - 1, y * fy + dy));
    return (sum + fx * fy / 2) / (fx * fy);
  };
  const struct {
    int fx, fy;
  } factors[] = {{2, 2}, {3, 3}, {1, 2}, {2, 1}, {4, 3}};
  for (const auto& f : factors)
    for (const GreyImage& in : {g, Shrink(g, 5, 5), Picture(1, 2, {10, 251})}) {
      const auto out = Shrink(in, f.fx, f.fy);
      ASSERT_EQ(out.width, std::max(1, in.width / f.fx));
      ASSERT_EQ(out.height, std::max(1, in.height / f.fy));
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
          ASSERT_EQ(At(out, x, y), mean(in, f.fx, f.fy, x, y))
              << f.fx << "x" << f.fy << " of " << in.width << "x" << in.height << " at " << x << "," << y;
    }
}

TEST(GreyFilters, EnlargeMiddleDoublesTheCentralQuarter) {
  // 8 x 4: the middle is x 2..5, y 1..2; its left half dark, right half light.
  GreyImage g = Flat(8, 4, 7);  // the border must not show in the result
  for (int y = 1; y <= 2; ++y)
    for (int x = 2; x <= 5; ++x) g.px[std::size_t(y) * 8 + x] = x < 4 ? 0 : 200;
  const auto big = EnlargeMiddle(g);
  ASSERT_EQ(big.width, 8);
  ASSERT_EQ(big.height, 4);
  for (int y = 0; y < 4; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(At(big, 0, y), 0);
    EXPECT_EQ(At(big, 2, y), 0);
    EXPECT_EQ(At(big, 3, y), 50);   // a quarter of the way towards the light side
    EXPECT_EQ(At(big, 4, y), 150);  // and back
    EXPECT_EQ(At(big, 7, y), 200);
  }
  EXPECT_EQ(EnlargeMiddle(Flat(5, 3, 90)).px, Flat(4, 2, 90).px);  // odd sides: the middle rounded down
}

TEST(GreyFilters, CurvesKeepBlackAndWhiteAndMoveTheMidTones) {
  const auto g = Picture(3, 1, {0, 128, 255});
  EXPECT_EQ(ApplyCurve(g, 2.0).px, (std::vector<std::uint8_t>{0, 64, 255}));
  EXPECT_EQ(ApplyCurve(g, 0.5).px, (std::vector<std::uint8_t>{0, 181, 255}));
  EXPECT_EQ(Invert(g).px, (std::vector<std::uint8_t>{255, 127, 0}));
}

TEST(GreyFilters, NormaliseContrastMakesBrightAndDarkPicturesAlike) {
  EXPECT_EQ(NormaliseContrast(Flat(12, 6, 230), 3).px, Flat(12, 6, 128).px);
  const auto bright = NormaliseContrast(Step(12, 6, 200, 250), 3);  // washed out
  const auto dark = NormaliseContrast(Step(12, 6, 5, 55), 3);       // in the dark
  EXPECT_EQ(bright.px, dark.px);
  EXPECT_LT(At(bright, 5, 3), 100);  // the dark side well below the middle threshold
  EXPECT_GT(At(bright, 6, 3), 156);
}

TEST(GreyFilters, StretchLevelsTakesItsBlackAndWhiteFromTheHistogram) {
  // Ten pixels: one at 10, the rest 20 to 100. Two per cent of the pixels lie
  // at or below 10, seventy per cent at or below 80.
  const auto g = Picture(10, 1, {10, 20, 30, 40, 50, 60, 80, 90, 95, 100});
  EXPECT_EQ(StretchLevels(g, 0.02, 0.7).px,
            (std::vector<std::uint8_t>{0, 36, 73, 109, 146, 182, 255, 255, 255, 255}));
  // A dark code's few grey levels pulled apart to black and white.
  EXPECT_EQ(StretchLevels(Step(4, 1, 3, 13), 0.02, 0.7).px, (std::vector<std::uint8_t>{0, 0, 255, 255}));
  // A flat picture has no levels to pull apart: it stays one value.
  const auto flat = StretchLevels(Flat(4, 2, 90), 0.02, 0.7).px;
  EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [&](auto v) { return v == flat[0]; }));
}
