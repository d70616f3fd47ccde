// Our grid sampler: the modules it reads off a drawn code are the code's
// own, whether the code is turned, seen at a slant, bent over a can, in the
// dark or under a glare; where there is no code it proposes nothing that
// could pass for one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/qrdecode/GridSampler.h"
#include "platform/qrdecode/QrDecoder.h"
#include "platform/qrdecode/QrDraw.h"

using namespace platform::qrdecode;

namespace {

constexpr const char* kSeal = "Kx7pQ2mZr9TbW4nL";

struct ModulePoint {
  double u, v;  // in modules, from the code's top-left corner
};
// From a picture pixel's centre to where it falls on the printed code.
using ToCode = std::function<ModulePoint(double x, double y)>;

// The code as a camera would see it through `toCode`: every pixel the mean
// of 4 x 4 points, the paper light, the modules dark, a quiet zone around.
GreyImage Photograph(const QrMatrix& m, int w, int h, const ToCode& toCode, double dark = 20, double light = 230) {
  GreyImage g{w, h, std::vector<std::uint8_t>(std::size_t(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const auto p = toCode(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
          const int c = int(std::floor(p.u)), r = int(std::floor(p.v));
          const bool d = c >= 0 && r >= 0 && c < m.size && r < m.size && m.Dark(c, r);
          sum += d ? dark : light;
        }
      g.px[std::size_t(y) * w + x] = static_cast<std::uint8_t>(std::lround(sum / 16));
    }
  return g;
}

int Mismatches(const SampledGrid& grid, const QrMatrix& m) {
  if (grid.size != m.size) return m.size * m.size;
  int wrong = 0;
  for (int r = 0; r < m.size; ++r)
    for (int c = 0; c < m.size; ++c) wrong += (grid.dark[std::size_t(r) * m.size + c] != 0) != m.Dark(c, r);
  return wrong;
}

// The fewest modules any proposed grid has wrong.
int BestMismatches(const GreyImage& g, const QrMatrix& m) {
  int best = m.size * m.size;
  for (const auto& grid : SampleGrids(g)) best = std::min(best, Mismatches(grid, m));
  return best;
}

std::vector<std::uint8_t> Rgba(const GreyImage& g) {
  std::vector<std::uint8_t> px(g.px.size() * 4, 255);
  for (std::size_t i = 0; i < g.px.size(); ++i) px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = g.px[i];
  return px;
}

}  // namespace

TEST(GridSampler, ReadsTheCodesOwnModules) {
  const auto m = *EncodeQr(kSeal);
  const double n = m.size;
  struct Case {
    const char* what;
    int w, h;
    ToCode toCode;
    double dark = 20, light = 230;
  } cases[] = {
      {"upright, 7 pixels a module", 300, 300, [](double x, double y) { return ModulePoint{(x - 60) / 7, (y - 60) / 7}; }},
      {"turned by 30 degrees", 360, 360,
       [n](double x, double y) {
         const double a = 0.5236, dx = x - 180, dy = y - 180;
         return ModulePoint{(dx * std::cos(a) + dy * std::sin(a)) / 7 + n / 2, (-dx * std::sin(a) + dy * std::cos(a)) / 7 + n / 2};
       }},
      {"upside down", 300, 300, [n](double x, double y) { return ModulePoint{n - (x - 60) / 7, n - (y - 60) / 7}; }},
      {"seen at a slant: modules 7 pixels on the near side, 4 on the far one", 360, 300,
       [n](double x, double y) {
         // the card turned away about its upright axis: both ways shrink
         // with the distance, 1 / (1 - c x)
         const double xc = x - 40, z = 1 - 0.0016 * xc;
         return ModulePoint{xc / (7 * z), (y - 150) / (7 * z) + n / 2};
       }},
      {"bent over a can: modules narrow towards both edges", 360, 300,
       [n](double x, double y) {
         // a cylinder seen from the front: the code's u runs as the arc
         // behind the picture's x, x = 180 + R sin(u / R)
         const double R = 150, s = std::clamp((x - 180) / R, -1.0, 1.0);
         return ModulePoint{R * std::asin(s) / 7 + n / 2, (y - 150) / 7 + n / 2};
       }},
      {"in the dark: 20 grey levels between ink and paper", 300, 300,
       [](double x, double y) { return ModulePoint{(x - 60) / 7, (y - 60) / 7}; }, 4, 24},
  };
  for (const auto& c : cases) {
    const auto g = Photograph(m, c.w, c.h, c.toCode, c.dark, c.light);
    EXPECT_LE(BestMismatches(g, m), 2) << c.what;
  }
}

TEST(GridSampler, UnderAGlareTheModulesAreJudgedAgainstTheirNeighbours) {
  const auto m = *EncodeQr(kSeal);
  auto g = Photograph(m, 300, 300, [](double x, double y) { return ModulePoint{(x - 60) / 7, (y - 60) / 7}; });
  // A bright spot over the middle: the ink there is lighter than the paper
  // at the edges, so no one threshold for the whole code can be right.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      const double d2 = (x - 170.0) * (x - 170.0) + (y - 150.0) * (y - 150.0);
      auto& p = g.px[std::size_t(y) * 300 + x];
      p = static_cast<std::uint8_t>(std::min(255.0, p * 0.5 + 200 * std::exp(-d2 / (2 * 45.0 * 45.0))));
    }
  EXPECT_LE(BestMismatches(g, m), 2);
}

TEST(GridSampler, FindsNoCodeWhereThereIsNone) {
  std::mt19937 rng(3);  // fixed: the same noise every run
  GreyImage noise{320, 240, std::vector<std::uint8_t>(320 * 240)};
  for (auto& p : noise.px) p = static_cast<std::uint8_t>(rng() % 256);
  GreyImage flat{320, 240, std::vector<std::uint8_t>(320 * 240, 128)};
  EXPECT_TRUE(SampleGrids(noise).empty());
  EXPECT_TRUE(SampleGrids(flat).empty());
  EXPECT_TRUE(SampleGrids(GreyImage{10, 10, std::vector<std::uint8_t>(100, 0)}).empty()) << "smaller than any code";

  // Finder patterns of two codes of different sizes far apart: no three of
  // them make one code, so nothing is proposed from them.
  const auto a = *EncodeQr(kSeal), b = *EncodeQr("another card");
  auto two = Photograph(a, 600, 300, [](double x, double y) { return ModulePoint{(x - 20) / 4, (y - 40) / 4}; });
  const auto right = Photograph(b, 600, 300, [](double x, double y) { return ModulePoint{(x - 330) / 8, (y - 20) / 8}; });
  for (int y = 0; y < 300; ++y)
    for (int x = 300; x < 600; ++x) two.px[std::size_t(y) * 600 + x] = right.px[std::size_t(y) * 600 + x];
  for (const auto& grid : SampleGrids(two)) {
    const bool onA = std::abs(grid.x - (20 + 2 * a.size)) < 20 && std::abs(grid.y - (40 + 2 * a.size)) < 20;
    const bool onB = std::abs(grid.x - (330 + 4 * b.size)) < 30 && std::abs(grid.y - (20 + 4 * b.size)) < 30;
    EXPECT_TRUE(onA || onB) << "a grid between the codes, at " << grid.x << ", " << grid.y;
  }
}

TEST(GridSampler, ABentCodeIsReadThroughTheDecoder) {
  // Bent so far over a narrow can that zxing's own detector loses it; the
  // grid sampler's pass reads it, and finds the same text.
  const auto m = *EncodeQr(kSeal);
  const double n = m.size;
  const auto g = Photograph(m, 360, 300, [n](double x, double y) {
    const double R = 80, s = std::clamp((x - 180) / R, -1.0, 1.0);
    return ModulePoint{R * std::asin(s) / 6.5 + n / 2, (y - 150) / 7 + n / 2};
  });
  const auto px = Rgba(g);
  ASSERT_EQ(CreateZxingDecoder({.photoPasses = false})->Decode(px.data(), g.width, g.height, RowOrder::TopFirst),
            std::nullopt)
      << "zxing reads it without the passes";
  EXPECT_EQ(CreateZxingDecoder()->Decode(px.data(), g.width, g.height, RowOrder::TopFirst),
            std::optional<std::string>(kSeal));
}
