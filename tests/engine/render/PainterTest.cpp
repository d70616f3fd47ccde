#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Painter.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace engine;
using engine::testing::Near;

namespace {

const Color kRed = Color::Bytes(255, 0, 0), kGreen = Color::Bytes(0, 255, 0), kBlue = Color::Bytes(0, 0, 255),
            kWhite = Color::White(), kBlack = Color::Black();

// 2 × 2 source: red green on the bottom row, blue white on top.
Texture Quadrants(TextureFormat format = TextureFormat::RGBA8) {
  Texture t(2, 2, format);
  t.SetPixel(0, 0, kRed);
  t.SetPixel(1, 0, kGreen);
  t.SetPixel(0, 1, kBlue);
  t.SetPixel(1, 1, kWhite);
  return t;
}

Texture Canvas(int w, int h, Color c, TextureFormat format = TextureFormat::RGBA8) {
  Texture t(w, h, format);
  t.Fill(c);
  return t;
}

}  // namespace

TEST(Painter, FillCoversThePixelsWhoseCentresLieInsideAndClipsToTheTarget) {
  Texture t = Canvas(10, 10, kBlack);
  Painter p(t);
  p.FillRect({2, 3, 4, 5}, kRed);
  auto ink = engine::testing::InkOf(t, kBlack);
  EXPECT_EQ(ink.count, 20);
  EXPECT_EQ(ink.x0, 2);
  EXPECT_EQ(ink.x1, 5);
  EXPECT_EQ(ink.y0, 3);
  EXPECT_EQ(ink.y1, 7);
  // half a pixel in: the pixel centre decides
  Texture u = Canvas(4, 4, kBlack);
  Painter q(u);
  q.FillRect({0.6f, 0.4f, 1.0f, 1.0f}, kRed);  // covers centre (1.5, 0.5) only
  EXPECT_EQ(engine::testing::InkOf(u, kBlack).count, 1);
  EXPECT_EQ(u.GetPixel(1, 0), kRed);
  // far outside and half outside: no fault, only the inside part drawn
  q.FillRect({-100, -100, 50, 50}, kGreen);
  q.FillRect({3, 3, 100, 100}, kGreen);
  EXPECT_EQ(u.GetPixel(3, 3), kGreen);
  EXPECT_EQ(engine::testing::InkOf(u, kBlack).count, 2);
}

TEST(Painter, BlendsSourceOverInStraightAlpha) {
  struct Case {
    const char* what;
    Color below, paint, expected;
  } cases[] = {
      {"quarter red over opaque blue", kBlue, {1, 0, 0, 0.25f}, {0.25f, 0, 0.75f, 1}},
      {"half white over opaque black", kBlack, {1, 1, 1, 0.5f}, {0.5f, 0.5f, 0.5f, 1}},
      {"half red over nothing keeps its colour", Color::Clear(), {1, 0, 0, 0.5f}, {1, 0, 0, 0.5f}},
      {"half red over half blue", {0, 0, 1, 0.5f}, {1, 0, 0, 0.5f}, {2 / 3.0f, 0, 1 / 3.0f, 0.75f}},
      {"transparent paint changes nothing", kGreen, {1, 0, 0, 0}, kGreen},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Texture t = Canvas(3, 3, c.below);
    Painter(t).FillRect({0, 0, 3, 3}, c.paint);
    EXPECT_TRUE(Near(t.GetPixel(1, 1), c.expected, 2.5f / 255));
  }
}

TEST(Painter, TintedBlitKeepsOrientationAndMultipliesEveryTexel) {
  Texture t = Canvas(40, 40, kBlack);
  Painter p(t);
  const Color tint{1, 0.5f, 1, 1};
  p.DrawTexture({10, 10, 20, 20}, Quadrants(), tint, {0, 0, 1, 1}, Filter::Nearest);
  EXPECT_TRUE(Near(t.GetPixel(12, 12), kRed * tint));     // bottom left
  EXPECT_TRUE(Near(t.GetPixel(27, 12), kGreen * tint));   // bottom right
  EXPECT_TRUE(Near(t.GetPixel(12, 27), kBlue * tint));    // top left
  EXPECT_TRUE(Near(t.GetPixel(27, 27), kWhite * tint));   // top right
  EXPECT_EQ(t.GetPixel(9, 15), kBlack);                   // outside the rectangle
  EXPECT_EQ(t.GetPixel(30, 15), kBlack);
  // a tint's alpha fades the picture over what is below
  p.DrawTexture({0, 0, 5, 5}, Quadrants(), {1, 1, 1, 0.5f}, {0, 0, 1, 1}, Filter::Nearest);
  EXPECT_TRUE(Near(t.GetPixel(1, 1), {0.5f, 0, 0, 1}, 2.5f / 255));
}

TEST(Painter, BilinearBlendsNeighboursAndClampsAtTheEdges) {
  Texture src(2, 1);
  src.SetPixel(0, 0, kBlack);
  src.SetPixel(1, 0, kWhite);
  Texture t = Canvas(100, 1, kRed);
  Painter(t).DrawTexture({0, 0, 100, 1}, src);
  EXPECT_TRUE(Near(t.GetPixel(0, 0), kBlack));      // left quarter: clamped to the first texel
  EXPECT_TRUE(Near(t.GetPixel(99, 0), kWhite));
  EXPECT_TRUE(Near(t.GetPixel(50, 0), {0.505f, 0.505f, 0.505f, 1}, 0.02f));
  for (int x = 1; x < 100; ++x) EXPECT_GE(t.GetPixel(x, 0).r, t.GetPixel(x - 1, 0).r) << x;
}

TEST(Painter, FiltersInPremultipliedAlphaSoClearTexelsLeaveNoFringe) {
  // A clear red texel beside opaque white: the blend between them is white
  // fading out, never pink.
  Texture src(2, 1);
  src.SetPixel(0, 0, {1, 0, 0, 0});
  src.SetPixel(1, 0, kWhite);
  Texture t = Canvas(100, 1, kBlack);
  Painter(t).DrawTexture({0, 0, 100, 1}, src);
  Color mid = t.GetPixel(50, 0);
  EXPECT_NEAR(mid.r, 0.5f, 0.02f);
  EXPECT_NEAR(mid.g, mid.r, 1.5f / 255);
  EXPECT_NEAR(mid.b, mid.r, 1.5f / 255);
}

TEST(Painter, UvRectPicksFlipsAndMirrorsPartsOfTheSource) {
  struct Case {
    const char* what;
    Rect uv;
    Color bottomLeft, topRight;
  } cases[] = {
      {"whole picture", {0, 0, 1, 1}, kRed, kWhite},
      {"right column only", {0.5f, 0, 0.5f, 1}, kGreen, kWhite},
      {"top row only", {0, 0.5f, 1, 0.5f}, kBlue, kWhite},
      {"mirrored left to right", {1, 0, -1, 1}, kGreen, kBlue},
      {"upside down", {0, 1, 1, -1}, kBlue, kGreen},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Texture t = Canvas(8, 8, kBlack);
    Painter(t).DrawTexture({0, 0, 8, 8}, Quadrants(), kWhite, c.uv, Filter::Nearest);
    EXPECT_TRUE(Near(t.GetPixel(0, 0), c.bottomLeft));
    EXPECT_TRUE(Near(t.GetPixel(7, 7), c.topRight));
  }
}

TEST(Painter, WorksForEveryPairOfFormats) {
  for (auto sf : {TextureFormat::RGBA8, TextureFormat::RGB8})
    for (auto tf : {TextureFormat::RGBA8, TextureFormat::RGB8}) {
      SCOPED_TRACE(::testing::Message() << int(sf) << "->" << int(tf));
      Texture t = Canvas(4, 4, kBlack, tf);
      Painter p(t);
      p.DrawTexture({0, 0, 4, 4}, Quadrants(sf), kWhite, {0, 0, 1, 1}, Filter::Nearest);
      EXPECT_TRUE(Near(t.GetPixel(0, 0), kRed));
      EXPECT_TRUE(Near(t.GetPixel(3, 3), kWhite));
      p.FillRect({0, 0, 1, 1}, {0, 0, 1, 0.5f});
      EXPECT_TRUE(Near(t.GetPixel(0, 0), {0.5f, 0, 0.5f, 1}, 2.5f / 255));
    }
}

TEST(Painter, ClipRectangleBoundsEveryOperation) {
  Texture t = Canvas(10, 10, kBlack);
  Painter p(t);
  p.SetClip(Rect{2, 2, 3, 3});
  p.FillRect({0, 0, 10, 10}, kRed);
  p.DrawTexture({0, 0, 10, 10}, Quadrants());
  const std::vector<std::uint8_t> mask(100, 255);
  p.DrawMask(0, 0, 10, 10, mask.data(), 10, kGreen);
  auto ink = engine::testing::InkOf(t, kBlack);
  EXPECT_EQ(ink.x0, 2);
  EXPECT_EQ(ink.y0, 2);
  EXPECT_EQ(ink.x1, 4);
  EXPECT_EQ(ink.y1, 4);
  p.Clear(kBlue);
  EXPECT_EQ(t.GetPixel(3, 3), kBlue);
  EXPECT_EQ(t.GetPixel(5, 5), kBlack);
  p.ClearClip();
  p.Clear(kGreen);
  EXPECT_EQ(t.GetPixel(9, 9), kGreen);
}

TEST(Painter, MaskCoverageScalesTheColoursAlpha) {
  Texture t = Canvas(3, 2, kBlack);
  // Stored top first: the top row is full coverage, the bottom row half and none.
  const std::uint8_t rows[] = {255, 255, 255, 128, 0, 64};
  Painter(t).DrawMask(0, 0, 3, 2, rows + 3, -3, {1, 1, 1, 0.5f});
  EXPECT_TRUE(Near(t.GetPixel(0, 1), {0.5f, 0.5f, 0.5f, 1}, 2.5f / 255));
  EXPECT_TRUE(Near(t.GetPixel(0, 0), {0.25f, 0.25f, 0.25f, 1}, 2.5f / 255));
  EXPECT_EQ(t.GetPixel(1, 0), kBlack);
}

TEST(Painter, ScaledOpaquePictureCoversWhateverIsBelow) {
  // An RGB8 picture scaled up (the rows-shared path) gives the same pixels,
  // all opaque, over a clear, a see-through and an opaque target.
  Texture src(3, 2, TextureFormat::RGB8);
  const Color texels[] = {kRed, kGreen, kBlue, kWhite, kBlack, Color::Bytes(200, 120, 40)};
  for (int i = 0; i < 6; ++i) src.SetPixel(i % 3, i / 3, texels[i]);
  const Color below[] = {{0, 0, 0, 0}, {0, 1, 0, 0.5f}, Color::Bytes(20, 60, 120)};
  Texture first = Canvas(23, 17, below[0]);
  Painter(first).DrawTexture({0.3f, 0.6f, 22, 16}, src);
  for (const Color& c : below) {
    SCOPED_TRACE(::testing::Message() << "below alpha " << c.a);
    Texture t = Canvas(23, 17, c);
    Painter(t).DrawTexture({0.3f, 0.6f, 22, 16}, src);
    for (int y = 1; y < 17; ++y)
      for (int x = 0; x < 22; ++x) {
        ASSERT_EQ(t.GetPixel(x, y).a, 1.0f) << x << "," << y;
        ASSERT_EQ(t.GetPixel(x, y), first.GetPixel(x, y)) << x << "," << y;
      }
  }
  EXPECT_TRUE(Near(first.GetPixel(0, 1), kRed));  // bottom left, clamped at the edge
  EXPECT_TRUE(Near(first.GetPixel(21, 16), Color::Bytes(200, 120, 40)));
}

// A picture at exactly twice its size (the AR camera picture on the screen)
// takes a path of its own for opaque sources; every way of drawing it stays
// within a level or two of bilinear weighing done in floats, edges clamped,
// and the same picture is drawn alike however it is stored.
TEST(Painter, PictureAtTwiceItsSizeMatchesBilinearWeighing) {
  constexpr int kW = 13, kH = 7;  // odd sides: the fast rows' ends and their tails
  auto make = [](TextureFormat format, float alpha) {
    Texture t(kW, kH, format);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        t.SetPixel(x, y, Color::Bytes((x * 53 + y * 17) % 256, (x * 29 + y * 91) % 256, (x * y * 37 + 11) % 256,
                                      static_cast<int>(alpha * 255)));
    return t;
  };
  // The float reference: premultiplied bilinear at pixel centres over an
  // opaque background.
  const Color bg = Color::Bytes(20, 60, 120);
  auto reference = [&](const Texture& src, float dx, float dy, int x, int y) {
    const float s = (x + 0.5f - dx) / 2 - 0.5f, t = (y + 0.5f - dy) / 2 - 0.5f;
    const int i0 = static_cast<int>(std::floor(s)), j0 = static_cast<int>(std::floor(t));
    const float fx = s - i0, fy = t - j0;
    float out[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      const int i = std::clamp(i0 + (k & 1), 0, kW - 1), j = std::clamp(j0 + (k >> 1), 0, kH - 1);
      const float w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
      const Color c = src.GetPixel(i, j);
      out[0] += c.r * c.a * w, out[1] += c.g * c.a * w, out[2] += c.b * c.a * w, out[3] += c.a * w;
    }
    return Color{out[0] + bg.r * (1 - out[3]), out[1] + bg.g * (1 - out[3]), out[2] + bg.b * (1 - out[3]), 1};
  };
  struct Case {
    const char* what;
    TextureFormat format;
    float alpha;
    float dx, dy;  // where the doubled picture's corner lands
  } cases[] = {
      {"RGB8 at the corner", TextureFormat::RGB8, 1, 0, 0},
      {"opaque RGBA8 moved by whole pixels", TextureFormat::RGBA8, 1, 3, 5},
      {"see-through RGBA8 (the general path)", TextureFormat::RGBA8, 0.6f, 3, 5},
      {"half a pixel off (the general path)", TextureFormat::RGB8, 1, 3.5f, 5},
      {"partly outside the target (the general path)", TextureFormat::RGBA8, 1, -4, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Texture src = make(c.format, c.alpha);
    Texture target = Canvas(40, 24, bg);
    Painter(target).DrawTexture({c.dx, c.dy, 2.0f * kW, 2.0f * kH}, src);
    for (int y = 0; y < target.height(); ++y)
      for (int x = 0; x < target.width(); ++x) {
        const bool inside = x + 0.5f >= c.dx && x + 0.5f < c.dx + 2 * kW && y + 0.5f >= c.dy && y + 0.5f < c.dy + 2 * kH;
        ASSERT_TRUE(Near(target.GetPixel(x, y), inside ? reference(src, c.dx, c.dy, x, y) : bg, 2.5f / 255))
            << x << "," << y;
      }
  }
  // RGB8 rows are packed before they are doubled, RGBA8 ones read where they
  // lie: the same bytes, whatever the width (the rows' ends and tails).
  for (int w : {1, 2, 4, 5, 6, 9, 13}) {
    SCOPED_TRACE(w);
    Texture rgb(w, 3, TextureFormat::RGB8), rgba(w, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x) {
        const Color c = Color::Bytes((x * 53 + y * 17) % 256, (x * 29 + y * 91) % 256, (x * y * 37 + 11) % 256);
        rgb.SetPixel(x, y, c);
        rgba.SetPixel(x, y, c);
      }
    Texture a = Canvas(2 * w, 6, bg), b = Canvas(2 * w, 6, kBlack);
    Painter(a).DrawTexture({0, 0, 2.0f * w, 6}, rgb);
    Painter(b).DrawTexture({0, 0, 2.0f * w, 6}, rgba);
    EXPECT_EQ(engine::testing::BytesOf(a), engine::testing::BytesOf(b));
  }
}

// A prepared picture blits exactly as the plain one-to-one blit of its source
// does, byte for byte: opaque runs copied, clear texels skipped, the rest
// blended, over opaque, see-through and RGB8 targets, tinted or not,
// wherever it is cut by the target's edges or the clip.
TEST(Painter, PreparedPictureDrawsWhatTheOneToOneBlitDraws) {
  const Texture sprite = engine::testing::SpriteFromRows({
      "........--oooooooooooo--...o.o-.........",  // soft edges round a long opaque stretch, short bits after
      "oooooooooooooooooooooooooooooooooooooooo",
      "........................................",
      "-.-.-.-oooooooo.......ooo-o-o-oooooooo--",  // exactly eight opaque, a gap of seven
      "---------------------------------------o",
      "ooooooo.oooooooooo........-.............",  // seven opaque, a one-texel gap
      "...............................ooooooooo",  // opaque up to the row's end
  });
  Texture solid(sprite.width(), sprite.height(), TextureFormat::RGB8);
  solid.ReadPixels(sprite, 0, 0, sprite.width(), sprite.height(), 0, 0);
  const PreparedPicture preparedSprite(sprite), preparedSolid(solid);
  EXPECT_FALSE(preparedSprite.opaque());
  EXPECT_TRUE(preparedSolid.opaque());

  // Below: a varied opaque picture, one whose alpha changes pixel by pixel
  // (so pairs of pixels straddle opaque and not), and an RGB8 one.
  auto below = [](int kind) {
    Texture t(48, 14, kind == 2 ? TextureFormat::RGB8 : TextureFormat::RGBA8);
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) {
        const int a = kind == 1 ? (x % 3 == 0 ? 255 : x % 3 == 1 ? 0 : 90 + y) : 255;
        t.SetPixel(x, y, Color::Bytes((x * 11) % 256, (y * 40) % 256, (x * y) % 256, a));
      }
    return t;
  };
  const struct { int x, y; } places[] = {{5, 3}, {-6, -2}, {30, 9}, {4, 4}};
  const Color tints[] = {kWhite, {1, 1, 1, 0.5f}, {0.3f, 0.8f, 1, 0.9f}, {1, 0.5f, 0.25f, 1}};
  for (int kind = 0; kind < 3; ++kind)
    for (std::size_t place = 0; place < std::size(places); ++place)
      for (const Color& tint : tints)
        for (bool opaqueSource : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "below " << kind << ", place " << place << ", tint " << tint.r << ","
                                            << tint.g << "," << tint.b << "," << tint.a << ", opaque " << opaqueSource);
          const Texture& src = opaqueSource ? solid : sprite;
          const auto [x, y] = places[place];
          Texture expected = below(kind), actual = below(kind);
          Painter e(expected), a(actual);
          if (place == 3) {  // the last place draws through a clip cutting the picture on every side
            e.SetClip(PixelBounds{9, 5, 30, 9});
            a.SetClip(PixelBounds{9, 5, 30, 9});
          }
          e.DrawTexture({static_cast<float>(x), static_cast<float>(y), static_cast<float>(src.width()),
                         static_cast<float>(src.height())},
                        src, tint);
          a.DrawPrepared(x, y, opaqueSource ? preparedSolid : preparedSprite, tint);
          ASSERT_EQ(engine::testing::BytesOf(actual), engine::testing::BytesOf(expected));
        }
}

// An opaque picture scaled up by an odd factor from part of it (the AR
// camera picture filling the screen) is bilinear weighing within a level or
// two, every pixel, whatever the row's length (the wide rows' tails).
TEST(Painter, OpaquePictureScaledByAnOddFactorMatchesBilinearWeighing) {
  constexpr int kW = 21, kH = 9;
  Texture src(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      src.SetPixel(x, y, Color::Bytes((x * 53 + y * 17) % 256, (x * 29 + y * 91) % 256, (x * y * 37 + 11) % 256));
  const Rect uv{0.1f, 0.05f, 0.8f, 0.9f};
  for (int width : {37, 38, 40, 45, 47}) {
    SCOPED_TRACE(width);
    const Rect dst{0, 0, static_cast<float>(width), 2.24f * kH * uv.height};
    Texture target = Canvas(width, static_cast<int>(dst.height), kBlack);
    Painter(target).DrawTexture(dst, src, kWhite, uv);
    for (int y = 0; y < target.height(); ++y)
      for (int x = 0; x < width; ++x) {
        const double s = uv.x * kW + (x + 0.5) * uv.width * kW / dst.width - 0.5;
        const double t = uv.y * kH + (y + 0.5) * uv.height * kH / dst.height - 0.5;
        const int i0 = static_cast<int>(std::floor(s)), j0 = static_cast<int>(std::floor(t));
        const double fx = s - i0, fy = t - j0;
        float out[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
          const Color c = src.GetPixel(std::clamp(i0 + (k & 1), 0, kW - 1), std::clamp(j0 + (k >> 1), 0, kH - 1));
          const auto w = static_cast<float>(((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy));
          out[0] += c.r * w, out[1] += c.g * w, out[2] += c.b * w;
        }
        ASSERT_TRUE(Near(target.GetPixel(x, y), {out[0], out[1], out[2], 1}, 2.5f / 255)) << x << "," << y;
      }
  }
}

// Opaque rows scaled up are filtered straight from the source, eight
// columns at a time where the processor can: every such variant draws the
// bytes premultiplying every texel draws, over a table of awkward blits.
// A source with one see-through texel must still blend where it shows.
TEST(Painter, OpaqueRowsFilteredFastDrawWhatPremultiplyingEveryTexelDraws) {
  constexpr int kW = 40, kH = 9;
  auto make = [](TextureFormat format, bool oneSeeThrough) {
    Texture t(kW, kH, format);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        t.SetPixel(x, y, Color::Bytes((x * 53 + y * 17) % 256, (x * 29 + y * 91) % 256, (x * y * 37 + 11) % 256));
    if (oneSeeThrough) t.SetPixel(21, 4, Color::Bytes(250, 40, 90, 100));
    return t;
  };
  struct Source {
    const char* what;
    Texture texture;
  };
  const Source sources[] = {{"RGB8", make(TextureFormat::RGB8, false)},
                            {"opaque RGBA8", make(TextureFormat::RGBA8, false)},
                            {"RGBA8, one texel see-through", make(TextureFormat::RGBA8, true)}};
  struct Case {
    const char* what;
    Rect dst, uv;
    Color tint = kWhite;
    Filter filter = Filter::Bilinear;
    PixelBounds clip{0, 0, 64, 40};
  };
  const Rect whole{0, 0, 1, 1};
  const Case cases[] = {
      {"the middle columns stretched 2.25 times", {0, 0, 45, 20.16f}, {0.25f, 0, 0.5f, 1}},
      {"odd width, corner between pixels", {0.3f, 0.7f, 37, 23.5f}, {0.1f, 0.05f, 0.8f, 0.9f}},
      {"columns shrunk, rows stretched", {1, 0, 29, 31}, whole},
      {"flipped both ways", {2, 2, 50, 30}, {0.9f, 1, -0.7f, -1}},
      {"partly outside the target", {-7.5f, -3.2f, 70, 40}, whole},
      {"clipped on every side", {0, 0, 64, 36}, whole, kWhite, Filter::Bilinear, {5, 3, 41, 30}},
      {"tinted see-through", {0, 0, 45, 20.16f}, {0.25f, 0, 0.5f, 1}, {1, 1, 1, 0.5f}},
      {"tinted a colour", {0.3f, 0.7f, 37, 23.5f}, {0.1f, 0.05f, 0.8f, 0.9f}, {0.3f, 0.8f, 1, 1}},
      {"nearest", {0, 0, 53, 27}, {0.1f, 0, 0.7f, 1}, kWhite, Filter::Nearest},
      {"fewer than eight texels in use", {0, 0, 33, 20}, {0.5f, 0, 0.1f, 1}},
      {"one texel a column", {3, 0, 40, 30}, whole},
      {"many times wider", {0, 0, 61, 38}, {0.45f, 0.2f, 0.08f, 0.6f}},
  };
  // Below: an opaque picture, and one whose alpha changes pixel by pixel.
  auto below = [](bool opaque) {
    Texture t(64, 40);
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x)
        t.SetPixel(x, y, Color::Bytes((x * 11) % 256, (y * 40) % 256, (x * y) % 256, opaque || x % 3 ? 255 : 70));
    return t;
  };
  struct Restore {
    ~Restore() { Painter::SetRowFiltering(Painter::RowFiltering::Fastest); }
  } restore;
  auto draw = [&](Painter::RowFiltering how, const Case& c, const Texture& src, bool opaqueBelow) {
    Painter::SetRowFiltering(how);
    Texture t = below(opaqueBelow);
    Painter p(t);
    p.SetClip(c.clip);
    p.DrawTexture(c.dst, src, c.tint, c.uv, c.filter);
    return t;
  };
  using How = Painter::RowFiltering;
  for (const Source& s : sources)
    for (const Case& c : cases)
      for (bool opaqueBelow : {true, false}) {
        SCOPED_TRACE(::testing::Message() << s.what << ", " << c.what << ", below opaque " << opaqueBelow);
        const Texture expected = draw(How::General, c, s.texture, opaqueBelow);
        ASSERT_NE(engine::testing::BytesOf(expected), engine::testing::BytesOf(below(opaqueBelow)));
        for (How how : {How::Fastest, How::Portable}) {
          SCOPED_TRACE(how == How::Fastest ? "fastest" : "portable");
          ASSERT_EQ(engine::testing::BytesOf(draw(how, c, s.texture, opaqueBelow)), engine::testing::BytesOf(expected));
        }
      }
  // The see-through texel lets what is below show through: over black and
  // over white its pixels differ, where the opaque source's do not.
  const Case& stretch = cases[0];
  for (How how : {How::Fastest, How::Portable}) {
    Painter::SetRowFiltering(how);
    for (int seeThrough = 0; seeThrough < 2; ++seeThrough) {
      const Texture& src = sources[1 + seeThrough].texture;
      Texture onBlack = Canvas(64, 40, kBlack), onWhite = Canvas(64, 40, kWhite);
      Painter(onBlack).DrawTexture(stretch.dst, src, kWhite, stretch.uv);
      Painter(onWhite).DrawTexture(stretch.dst, src, kWhite, stretch.uv);
      // Texel 21 of row 4 lands near pixel ((21.5 - 10) · 2.25, 4.5 · 2.24).
      EXPECT_EQ(onBlack.GetPixel(25, 10) != onWhite.GetPixel(25, 10), seeThrough == 1) << "seeThrough " << seeThrough;
    }
  }
}
