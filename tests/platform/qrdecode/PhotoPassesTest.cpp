// The decoder's photo passes: what the first look misses in a washed-out,
// dark or slanted picture is found, what is no code (or a broken one) gives
// nothing, and of several codes the one nearest the middle comes back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/qrdecode/QrDecoder.h"
#include "platform/qrdecode/QrDraw.h"

using namespace platform::qrdecode;

namespace {

constexpr const char* kSeal = "Kx7pQ2mZr9TbW4nL";
constexpr const char* kTurtle = "Ab3dEf5gHi7jKl9M";

// A grey picture, 0 dark to 1 light, rows top first.
struct Canvas {
  int w = 0, h = 0;
  std::vector<float> v;
  Canvas(int width, int height, float ground = 1) : w(width), h(height), v(std::size_t(width) * height, ground) {}
  float& at(int x, int y) { return v[std::size_t(y) * w + x]; }
  void Set(int x, int y, float value) {
    if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) = value;
  }
};

// Modules mw x mh pixels (taller than wide: a code seen at a slant), a
// quiet zone of 4 modules, top-left corner of the quiet zone at x0, y0.
void DrawModules(Canvas& c, const QrMatrix& m, int x0, int y0, int mw, int mh, bool mirrored = false) {
  for (int my = -4; my < m.size + 4; ++my)
    for (int mx = -4; mx < m.size + 4; ++mx) {
      const int sx = mirrored ? m.size - 1 - mx : mx;
      const bool dark = mx >= 0 && my >= 0 && mx < m.size && my < m.size && m.Dark(sx, my);
      for (int dy = 0; dy < mh; ++dy)
        for (int dx = 0; dx < mw; ++dx) c.Set(x0 + (mx + 4) * mw + dx, y0 + (my + 4) * mh + dy, dark ? 0.f : 1.f);
    }
}

void DrawCode(Canvas& c, const char* text, int x0, int y0, int mw, int mh, bool mirrored = false) {
  DrawModules(c, *EncodeQr(text), x0, y0, mw, mh, mirrored);
}

// The values squeezed into [lo, hi]: lo high is washed out, hi low is dark.
void Squeeze(Canvas& c, float lo, float hi) {
  for (auto& x : c.v) x = lo + x * (hi - lo);
}

void AddNoise(Canvas& c, float sigma, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> n(0, sigma);
  for (auto& x : c.v) x += n(rng);
}

std::vector<std::uint8_t> Rgba(const Canvas& c) {
  std::vector<std::uint8_t> px(std::size_t(c.w) * c.h * 4);
  for (std::size_t i = 0; i < c.v.size(); ++i) {
    const auto l = static_cast<std::uint8_t>(std::clamp(std::lround(c.v[i] * 255), 0L, 255L));
    px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = l;
    px[i * 4 + 3] = 255;
  }
  return px;
}

std::optional<std::string> Decode(const QrDecoder& d, const Canvas& c) {
  const auto px = Rgba(c);
  return d.Decode(px.data(), c.w, c.h, RowOrder::TopFirst);
}

Canvas Washed() {  // in bright light: the dark modules barely darker than the paper
  Canvas c(400, 400);
  DrawCode(c, kSeal, 100, 100, 6, 6);
  Squeeze(c, 0.8f, 1);
  AddNoise(c, 0.02f, 1);
  return c;
}

Canvas Dark() {  // at dusk: everything nearly black
  Canvas c(400, 400);
  DrawCode(c, kSeal, 100, 100, 6, 6);
  Squeeze(c, 0, 0.05f);
  AddNoise(c, 0.01f, 2);
  return c;
}

Canvas Slanted() {  // seen from low down: modules four times taller than wide
  Canvas c(300, 600);
  DrawCode(c, kSeal, 60, 20, 2, 8);
  AddNoise(c, 0.02f, 4);
  return c;
}

// Washed out, with the glare of a lamp on it beside the middle: the
// brightest part of the code is white through and through.
Canvas Glare(unsigned seed) {
  Canvas c(600, 600);
  DrawCode(c, kSeal, 61, 61, 12, 12);
  Squeeze(c, 0.2f, 1);
  const double cx = 278, cy = 298, sigma = 60;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      c.at(x, y) = std::min(1.f, c.at(x, y) + 0.9f * float(std::exp(-d2 / (2 * sigma * sigma))));
    }
  AddNoise(c, 0.03f, seed);
  return c;
}

// A code whose modules outside the finder corners are flipped at random, a
// share far beyond what its error correction mends.
Canvas Broken(unsigned seed) {
  auto m = *EncodeQr(kSeal);
  std::mt19937 rng(seed);
  std::bernoulli_distribution flip(0.4);
  auto inFinder = [&](int x, int y) { return (x < 8 || x >= m.size - 8) && (y < 8 || (y >= m.size - 8 && x < 8)); };
  for (int y = 0; y < m.size; ++y)
    for (int x = 0; x < m.size; ++x)
      if (!inFinder(x, y) && flip(rng)) m.dark[std::size_t(y) * m.size + x] ^= 1;
  Canvas c(400, 400);
  DrawModules(c, m, 100, 100, 6, 6);
  return c;
}

// Three finder patterns where a code's would be, random modules between.
Canvas FindersOnly(unsigned seed) {
  QrMatrix m{25, std::vector<std::uint8_t>(25 * 25)};
  std::mt19937 rng(seed);
  for (auto& d : m.dark) d = rng() & 1;
  auto finder = [&](int ox, int oy) {
    for (int y = -1; y <= 7; ++y)
      for (int x = -1; x <= 7; ++x) {
        if (ox + x < 0 || oy + y < 0 || ox + x >= 25 || oy + y >= 25) continue;
        const int ring = std::max(std::abs(x - 3), std::abs(y - 3));
        m.dark[std::size_t(oy + y) * 25 + ox + x] = ring == 4 ? 0 : ring == 2 ? 0 : 1;
      }
  };
  finder(0, 0), finder(18, 0), finder(0, 18);
  Canvas c(400, 400);
  DrawModules(c, m, 100, 100, 6, 6);
  return c;
}

}  // namespace

TEST(PhotoPasses, NeverReturnAWrongText) {
  struct Case {
    const char* what;
    Canvas picture;
    std::optional<std::string> want;
  };
  std::mt19937 rng(11);
  Canvas noise(400, 300);
  for (auto& x : noise.v) x = float(rng() % 256) / 255;
  Canvas stripes(400, 300), checks(400, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      stripes.at(x, y) = (x / 6) % 2 ? 1.f : 0.f;
      checks.at(x, y) = ((x / 6) + (y / 6)) % 2 ? 1.f : 0.f;
    }
  Canvas mirrored(400, 400);
  DrawCode(mirrored, kSeal, 100, 100, 6, 6, true);
  Canvas two(700, 400);
  DrawCode(two, kTurtle, 10, 100, 6, 6);
  DrawCode(two, kSeal, 320, 100, 6, 6);
  Case cases[] = {
      {"a code in plain view", [] { Canvas c(400, 400); DrawCode(c, kSeal, 100, 100, 6, 6); return c; }(), kSeal},
      {"a washed-out code", Washed(), kSeal},
      {"a code in the dark", Dark(), kSeal},
      {"a code seen at a slant", Slanted(), kSeal},
      {"a code under glare", Glare(106), kSeal},
      {"two codes: the one nearer the middle", two, kSeal},
      {"no code: flat grey", Canvas(400, 300, 0.5f), std::nullopt},
      {"no code: noise", noise, std::nullopt},
      {"no code: stripes", stripes, std::nullopt},
      {"no code: a chequerboard", checks, std::nullopt},
      {"near-code: finder patterns around random modules", FindersOnly(5), std::nullopt},
      {"near-code: other random modules", FindersOnly(6), std::nullopt},
      {"near-code: a code mirrored, as no printed code is seen", mirrored, std::nullopt},
  };
  auto port = CreateZxingDecoder();
  for (const auto& c : cases) EXPECT_EQ(Decode(*port, c.picture), c.want) << c.what;

  // A code damaged beyond repair gives nothing, or its own text if the passes
  // still piece it together, never another one.
  for (unsigned seed : {21u, 22u, 23u}) {
    const auto text = Decode(*port, Broken(seed));
    EXPECT_TRUE(!text || *text == kSeal) << "seed " << seed << ": " << *text;
  }
}

TEST(PhotoPasses, FindWhatTheFirstLookMisses) {
  auto firstLookOnly = CreateZxingDecoder({.photoPasses = false});
  auto port = CreateZxingDecoder();
  struct Case {
    const char* what;
    Canvas picture;
  } cases[] = {{"washed out", Washed()},       {"dark", Dark()},
               {"at a slant", Slanted()},      {"under glare", Glare(108)},
               {"under glare, other noise", Glare(109)}};
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(*firstLookOnly, c.picture), std::nullopt) << c.what << ": the first look reads it already";
    EXPECT_EQ(Decode(*port, c.picture), std::optional<std::string>(kSeal)) << c.what;
  }
}

TEST(PhotoPasses, TheCodeNearestTheMiddleWins) {
  auto port = CreateZxingDecoder();
  // Side by side in plain view, either one in the middle.
  for (bool sealInMiddle : {true, false}) {
    Canvas c(900, 400);
    DrawCode(c, kTurtle, sealInMiddle ? 20 : 330, 100, 6, 6);
    DrawCode(c, kSeal, sealInMiddle ? 330 : 640, 100, 6, 6);
    EXPECT_EQ(Decode(*port, c), std::optional<std::string>(sealInMiddle ? kSeal : kTurtle)) << sealInMiddle;
  }
  // Three codes, the middle one neither first nor last in reading order.
  {
    Canvas c(660, 660);
    DrawCode(c, kTurtle, 0, 0, 4, 4);
    DrawCode(c, kSeal, 265, 265, 4, 4);
    DrawCode(c, "Zz0yXw1vUt2sRq3P", 528, 528, 4, 4);
    EXPECT_EQ(Decode(*port, c), std::optional<std::string>(kSeal));
  }
  // One above the other at a slant: read only in a pass that squeezes the
  // rows, whose positions must be stretched back before they are compared.
  // The seal is 200 pixels from the middle, the turtle 300.
  for (int i = 0; i < 2; ++i) {
    Canvas c(300, 1300);
    const bool sealTop = i == 0;
    const int codeHeight = (25 + 8) * 8;
    const int top = 450 - codeHeight / 2, bottom = 950 - codeHeight / 2;  // centres at 450 and 950; middle 650
    DrawCode(c, sealTop ? kSeal : kTurtle, 100, top, 2, 8);
    DrawCode(c, sealTop ? kTurtle : kSeal, 100, bottom, 2, 8);
    AddNoise(c, 0.02f, 7);
    ASSERT_EQ(Decode(*CreateZxingDecoder({.photoPasses = false}), c), std::nullopt) << "read without the passes";
    EXPECT_EQ(Decode(*port, c), std::optional<std::string>(sealTop ? kSeal : kTurtle)) << "seal on top: " << sealTop;
  }
}
