// The renderer's fast ways of drawing world faces (the blit of faces square
// to the view, spans with stepped texture coordinates) against the plain
// per-pixel rasterizer, face kind by face kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/BoxRenderer.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace engine;

namespace {

// Smooth ramps in red and green, sharp 8-texel checks in blue, and with
// alpha a soft round edge that fades to nothing at the corners.
TexturePtr Card(int w, int h, bool alpha) {
  auto t = std::make_shared<Texture>(w, h, alpha ? TextureFormat::RGBA8 : TextureFormat::RGB8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
      const float a = alpha ? std::clamp(2.2f - 9 * (dx * dx + dy * dy), 0.0f, 1.0f) : 1.0f;
      t->SetPixel(x, y, {x / (w - 1.0f), y / (h - 1.0f), ((x / 8 + y / 8) % 2) ? 0.9f : 0.1f, a});
    }
  return t;
}

// The card with wide clear margins, as an animal's sprite has: only the
// texels of [x0, x1) × [y0, y1) show.
TexturePtr Sprite(int w, int h, int x0, int y0, int x1, int y1) {
  TexturePtr t = Card(w, h, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < x0 || x >= x1 || y < y0 || y >= y1) t->SetPixel(x, y, Color::Clear());
  return t;
}

struct Difference {
  int drawn = 0;    // pixels the plain rasterizer changed from the clear colour
  int edge = 0;     // pixels only one of the two drew
  int beyond = 0;   // pixels both drew, off by more than the tolerance
  int largest = 0;  // largest channel difference where both drew, in levels
  int firstX = -1, firstY = -1;  // the first pixel beyond the tolerance
};

Difference Compare(const Texture& exact, const Texture& fast, const Texture& empty, int tolerance) {
  Difference d;
  const int ch = exact.channels();
  for (int y = 0; y < exact.height(); ++y)
    for (int x = 0; x < exact.width(); ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * exact.width() + x) * ch;
      int off = 0;
      bool byExact = false, byFast = false;
      for (int k = 0; k < ch; ++k) {
        off = std::max(off, std::abs(exact.data()[i + k] - fast.data()[i + k]));
        byExact = byExact || exact.data()[i + k] != empty.data()[i + k];
        byFast = byFast || fast.data()[i + k] != empty.data()[i + k];
      }
      d.drawn += byExact;
      if (byExact != byFast) {
        ++d.edge;
        continue;
      }
      d.largest = std::max(d.largest, off);
      if (off > tolerance) {
        if (d.beyond++ == 0) {
          d.firstX = x;
          d.firstY = y;
        }
      }
    }
  return d;
}

struct FacePaths : engine::testing::WorldScene {
  Texture Draw(bool exact) {
    Renderer& r = Renderer::Of(rt);
    r.SetExactFaces(exact);
    return *r.ReadScreen().Copy();
  }
};

}  // namespace

TEST_F(FacePaths, FastPathsDrawWhatThePlainRasterizerDraws) {
  const TexturePtr translucent = Card(96, 64, true), opaque = Card(64, 96, false);
  const TexturePtr sprite = Sprite(128, 128, 30, 45, 101, 90), corner = Sprite(64, 64, 0, 40, 12, 64);
  struct Case {
    const char* what;
    std::function<void()> build;
  } cases[] = {
      // Square to the view, the size of a few texels per pixel: through the blit.
      {"screen-aligned, translucent", [&] { Quad({0.1f, 0.2f, 4}, {}, {1.6f, 1.1f}).texture = translucent; }},
      {"screen-aligned, opaque, off the centre, small",
       [&] { Quad({-0.7f, -1.1f, 3}, {}, {0.3f, 0.45f}).texture = opaque; }},
      {"screen-aligned, turned to show its back (mirrored)",
       [&] { Quad({0, 0, 4}, {0, 180, 0}, {1.6f, 1.1f}).texture = translucent; }},
      {"screen-aligned, upside down, tinted and faded",
       [&] {
         auto& q = Quad({0, 0.3f, 5}, {0, 0, 180}, {2, 1.4f});
         q.texture = opaque;
         q.color = {1, 0.6f, 0.3f, 0.7f};
       }},
      {"screen-aligned, a part of its texture", [&] {
         auto& q = Quad({0, 0, 4}, {}, {1.5f, 1.5f});
         q.texture = translucent;
         q.uvRect = {0.25f, 0.1f, 0.5f, 0.6f};
       }},
      {"screen-aligned, flat colour", [&] { Quad({0.2f, 0, 4}, {}, {1, 2}).color = {0.9f, 0.5f, 0.1f, 0.6f}; }},
      // Turned in the screen plane: affine, but not upright.
      {"rotated, opaque", [&] { Quad({0, 0, 4}, {0, 0, 33}, {1.6f, 1.6f}).texture = opaque; }},
      {"rotated, translucent", [&] { Quad({0.3f, -0.4f, 4}, {0, 0, -70}, {1.4f, 1}).texture = translucent; }},
      // Leaning away: perspective.
      {"perspective, opaque", [&] { Quad({0, 0, 4}, {50, 30, 10}, {2, 2}).texture = opaque; }},
      {"perspective, translucent and tinted",
       [&] {
         auto& q = Quad({-0.2f, 0.3f, 3.5f}, {-35, -55, 0}, {1.8f, 1.2f});
         q.texture = translucent;
         q.color = {0.8f, 1, 0.9f, 0.85f};
       }},
      {"perspective, flat colour", [&] { Quad({0, 0, 4}, {20, 60, 5}, {2, 1.5f}).color = {0.2f, 0.9f, 0.4f, 1}; }},
      // Past the screen's edges, square to the view and not.
      {"clipped at the screen edge, screen-aligned",
       [&] { Quad({1.6f, -2.3f, 4}, {}, {2, 2}).texture = translucent; }},
      {"clipped at the screen edge, perspective",
       [&] { Quad({-1.7f, 2.5f, 4}, {25, -40, 0}, {2.5f, 2.5f}).texture = opaque; }},
      {"bigger than the screen, screen-aligned (the 2D backdrop)",
       [&] { Quad({0, 0, 6}, {}, {9, 16}).texture = opaque; }},
      // A floor from behind the camera to far ahead: through the near plane.
      {"through the near plane", [&] { Quad({0, -1, 8}, {90, 0, 0}, {6, 24}).texture = opaque; }},
      {"beyond the far plane in part",
       [&] {
         camera->farClipPlane = 12;
         Quad({0, -1, 10}, {80, 0, 0}, {4, 10}).texture = opaque;
       }},
      // Sprites with clear margins: only the part that can show is drawn.
      {"a sprite, screen-aligned", [&] { Quad({0, 0, 4}, {}, {2, 2}).texture = sprite; }},
      {"a sprite, perspective, tinted",
       [&] {
         auto& q = Quad({0.2f, -0.1f, 3.5f}, {30, -40, 15}, {2.2f, 2.2f});
         q.texture = sprite;
         q.color = {1, 0.7f, 0.8f, 0.9f};
       }},
      {"a sprite, turned to show its back, a part of its texture",
       [&] {
         auto& q = Quad({0, 0, 4}, {10, 160, 0}, {2, 2});
         q.texture = sprite;
         q.uvRect = {0.1f, 0.2f, 0.8f, 0.7f};
       }},
      {"a sprite showing only at a corner and edge of its texture",
       [&] { Quad({-0.2f, 0.3f, 3}, {-20, 25, 5}, {2, 2}).texture = corner; }},
      {"that sprite past its texture's edges, whose edge texels repeat there",
       [&] {
         auto& q = Quad({0.1f, -0.2f, 3}, {15, -20, 0}, {2, 2});
         q.texture = corner;
         q.uvRect = {-0.6f, -0.4f, 2.2f, 1.9f};
       }},
      // Several faces over each other, in depth order.
      {"a shaded box in front of a card",
       [&] {
         Quad({0, 0, 6}, {}, {3, 3}).texture = translucent;
         auto& box = rt.CreateObject("Box");
         box.SetPosition({0.3f, -0.2f, 4});
         box.SetEulerAngles({20, 35, 0});
         auto& b = box.AddComponent<BoxRenderer>();
         b.color = {0.9f, 0.8f, 0.2f, 1};
         b.shaded = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (QuadRenderer* q : rt.FindObjectsOfType<QuadRenderer>()) rt.DestroyImmediate(&q->object());
    for (BoxRenderer* b : rt.FindObjectsOfType<BoxRenderer>()) rt.DestroyImmediate(&b->object());
    camera->farClipPlane = 1000;
    const Texture empty = Draw(true);
    c.build();
    const Texture exact = Draw(true);
    // Three fast frames: drawn directly, then copied into the cache, then from the copy.
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE("fast frame " + std::to_string(frame));
      const Difference d = Compare(exact, Draw(false), empty, 6);
      ASSERT_GT(d.drawn, 400) << "the face shows";
      // The outline within a pixel: a handful of edge pixels drawn by one side only.
      EXPECT_LE(d.edge, d.drawn / 1000 + 12) << d.drawn << " drawn";
      // Inside, within a few levels but at a few pixels on sharp texture edges, and those not far off.
      EXPECT_LE(d.beyond, d.drawn / 500 + 4) << "first at " << d.firstX << "," << d.firstY;
      EXPECT_LE(d.largest, 24) << "first beyond the tolerance at " << d.firstX << "," << d.firstY;
    }
  }
}

// The compare above would pass if both ways drew nothing or the same wrong
// thing; this pins the fast path's picture itself on a case worked out by hand.
TEST_F(FacePaths, AScreenAlignedCardLandsOnThePixelsItCovers) {
  // At depth 4 the 60° view spans y ±4·tan 30° = ±2.309, so 480 / 4.619 = 103.9 px per unit.
  auto& q = Quad({0, 0, 4}, {}, {1, 1});
  auto tex = std::make_shared<Texture>(2, 1);
  tex->SetPixel(0, 0, Color::Bytes(255, 0, 0));
  tex->SetPixel(1, 0, Color::Bytes(0, 255, 0));
  q.texture = tex;
  for (bool exact : {true, false}) {
    SCOPED_TRACE(exact ? "plain" : "fast");
    const Texture shot = Draw(exact);
    const float half = 0.5f * 480 / (2 * 4 * std::tan(30 * kDeg2Rad));  // 51.96 px
    const int left = static_cast<int>(std::ceil(135 - half - 0.5f)), right = static_cast<int>(std::floor(135 + half - 0.5f));
    EXPECT_EQ(shot.GetPixel(left, 240), Color::Bytes(255, 0, 0));
    EXPECT_EQ(shot.GetPixel(left - 1, 240), Color::Bytes(10, 40, 90));
    EXPECT_EQ(shot.GetPixel(right, 240), Color::Bytes(0, 255, 0));  // u runs left to right, not mirrored
    EXPECT_EQ(shot.GetPixel(right + 1, 240), Color::Bytes(10, 40, 90));
    EXPECT_EQ(shot.GetPixel(135, 240 + static_cast<int>(half) + 2), Color::Bytes(10, 40, 90));
  }
}

// What a sprite's clear margins cover is not drawn at all.
TEST_F(FacePaths, ASpritesClearMarginsAreNotDrawn) {
  auto& q = Quad({0, 0, 3}, {25, -30, 0}, {2, 2});
  q.texture = Sprite(128, 128, 32, 32, 96, 96);  // a quarter of the texels show
  Draw(false);
  const long long trimmed = Renderer::Of(rt).worldPixelsWritten();
  q.texture = Card(128, 128, true);
  Draw(false);
  const long long whole = Renderer::Of(rt).worldPixelsWritten();
  ASSERT_GT(whole, 10000);
  EXPECT_LT(trimmed, whole * 0.35) << trimmed << " of " << whole;
  EXPECT_GT(trimmed, whole * 0.2);
  q.texture = Sprite(128, 128, 0, 0, 0, 0);  // all clear
  Draw(false);
  EXPECT_EQ(Renderer::Of(rt).worldPixelsWritten(), 0);
}
