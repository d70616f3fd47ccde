// Opaque worlds drawn nearest first against the same worlds painted back to
// front: the same picture to the bit, with each pixel written once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/BoxRenderer.h"
#include "engine/render/Painter.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace engine;

namespace {

// Ramps in red and green and 8-texel checks in blue, every texel opaque,
// so any texel drawn at the wrong place or from the wrong face shows.
TexturePtr Checks(int w, int h, float blue = 0.9f) {
  auto t = std::make_shared<Texture>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      t->SetPixel(x, y, {x / (w - 1.0f), y / (h - 1.0f), ((x / 8 + y / 8) % 2) ? blue : 0.1f, 1});
  return t;
}

struct Mismatch {
  int pixels = 0;
  int firstX = -1, firstY = -1;
};

Mismatch Differ(const Texture& a, const Texture& b) {
  Mismatch m;
  const int ch = a.channels();
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (std::memcmp(a.data() + (static_cast<std::size_t>(y) * a.width() + x) * ch,
                      b.data() + (static_cast<std::size_t>(y) * b.width() + x) * ch, ch) != 0 &&
          m.pixels++ == 0) {
        m.firstX = x;
        m.firstY = y;
      }
  return m;
}

int Changed(const Texture& picture, Color clear) {
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) n += !(picture.GetPixel(x, y) == clear);
  return n;
}

// The quads over the world scene's dark sea colour.
struct FrontToBack : engine::testing::WorldScene {
  QuadRenderer& Flat(Vec3 position, Vec3 euler, Vec2 size, Color color, int layer = 0) {
    QuadRenderer& q = Quad(position, euler, size, nullptr, layer);
    q.color = color;
    return q;
  }

  // A small park: sky behind, ground to the horizon, a hedge on each side,
  // a post before one of them.
  void Park() {
    const TexturePtr sky = Checks(32, 32, 0.95f), ground = Checks(64, 64, 0.4f), hedge = Checks(32, 16, 0.2f);
    Quad({0, 20, 60}, {0, 0, 1}, {200, 120}, sky);  // turned a little: by spans, as a moving phone sees it
    Quad({0, -1.5f, 30}, {90, 0, 0}, {20, 62}, ground);
    for (float side : {-1.0f, 1.0f}) Quad({1.8f * side, -0.5f, 12}, {0, 90, 0}, {22, 2}, hedge);
    Flat({1.2f, -0.8f, 5}, {0, 90, 0}, {0.1f, 1.4f}, Color::Bytes(112, 80, 50));
  }

  struct Shot {
    Texture picture{0, 0};
    long long written = 0;
  };
  // The world into a target of the screen's size: all of it through the
  // main camera, or the given layers over each other.
  Shot Draw(bool frontToBack, const std::vector<std::uint32_t>& masks, TextureFormat format) {
    Renderer& r = Renderer::Of(rt);
    r.SetFrontToBack(frontToBack);
    Shot s;
    if (masks.empty() && format == TextureFormat::RGBA8) {
      s.picture = *r.ReadScreen().Copy();
    } else {
      s.picture = Texture(kWidth, kHeight, format);
      const std::vector<std::uint32_t> all{~0u};
      Renderer::RenderCameraLayers(rt, *camera, s.picture, masks.empty() ? all : masks);
    }
    s.written = r.worldPixelsWritten();
    return s;
  }
};

}  // namespace

TEST_F(FrontToBack, OpaqueWorldsLookTheSameDrawnNearestFirst) {
  const TexturePtr wall = Checks(64, 96), card = Checks(48, 32, 0.6f);
  constexpr int kNear = 8, kFar = 9;  // layers
  struct Case {
    const char* what;
    std::function<void()> build;
    std::vector<std::uint32_t> masks;  // empty: the main camera's whole world
    TextureFormat format = TextureFormat::RGBA8;
    // Some face lies behind another, so nearest first writes fewer pixels;
    // a translucent face makes the whole world painted back to front.
    enum { Fewer, NoMore, Same } written = Fewer;
  } cases[] = {
      {"overlapping quads in one layer: textured, leaning and flat",
       [&] {
         Quad({0, 0, 6}, {}, {5, 7}, wall);
         Quad({0.3f, -0.2f, 4}, {40, 25, 10}, {2, 2}, card);
         Flat({-0.4f, 0.5f, 3}, {0, 0, 30}, {0.8f, 0.6f}, Color::Bytes(230, 120, 30));
       }},
      {"a later layer over an earlier one, though it lies farther",
       [&] {
         Quad({0, 0, 3}, {0, 20, 0}, {1.5f, 1.5f}, card, kNear);
         Quad({0.2f, 0, 6}, {10, 0, 0}, {3, 4}, wall, kFar);
       },
       {1u << kNear, 1u << kFar}},
      {"a floor through the near plane under a wall and a far backdrop",
       [&] {
         Quad({0, -1, 8}, {90, 0, 0}, {6, 24}, card);
         Quad({0, 0.5f, 12}, {0, 15, 0}, {8, 3}, wall);
         Quad({0, 0, 40}, {0, 0, 3}, {80, 90}, Checks(16, 16, 0.3f));
       }},
      {"a card square to the view before a leaning wall",
       [&] {
         Quad({0, 0, 5}, {0, 35, 0}, {4, 6}, wall);
         Quad({-0.3f, 0.4f, 3}, {}, {1.2f, 0.8f}, card);
       }},
      {"a leaning card before a backdrop square to the view and bigger than the screen",
       [&] {
         Quad({0, 0, 6}, {}, {9, 16}, wall);
         Quad({0.4f, -0.6f, 4}, {-30, 20, 0}, {1.6f, 1.6f}, card);
         Flat({-0.5f, 0.8f, 3.5f}, {0, 0, 0}, {0.6f, 0.5f}, Color::Bytes(20, 200, 90));  // square too
       },
       {},
       TextureFormat::RGBA8,
       Case::Fewer},
      {"two cards square to the view, the nearer partly over the farther",
       [&] {
         Quad({-0.2f, 0, 5}, {}, {2, 2}, wall);
         Quad({0.5f, 0.6f, 4}, {0, 180, 0}, {1.4f, 1}, card);  // mirrored
       },
       {},
       TextureFormat::RGBA8,
       Case::Fewer},
      {"a shaded box before a wall",
       [&] {
         Quad({0, 0, 7}, {0, 0, 4}, {6, 9}, wall);
         auto& box = rt.CreateObject("Box");
         box.SetPosition({0.3f, -0.2f, 4});
         box.SetEulerAngles({20, 35, 0});
         auto& b = box.AddComponent<BoxRenderer>();
         b.color = {0.9f, 0.8f, 0.2f, 1};
         b.shaded = true;
       }},
      {"textures tinted with opaque colours",
       [&] {
         Quad({0, 0, 6}, {0, -25, 0}, {5, 7}, wall).color = {1, 0.6f, 0.3f, 1};
         Quad({0.2f, 0.1f, 4}, {}, {1.5f, 1}, card).color = {0.5f, 1, 0.8f, 1};
       }},
      {"quads whose centres lie at the same depth: the later one on top",
       [&] {
         Quad({-0.3f, 0, 4}, {}, {1.5f, 1.5f}, wall);
         Quad({0.3f, 0.2f, 4}, {0, 0, 20}, {1.5f, 1.5f}, card);
         Flat({0, -0.3f, 4}, {0, 0, 0}, {1, 1}, Color::Bytes(200, 30, 30));
       }},
      {"into an RGB target",
       [&] {
         Quad({0, 0, 6}, {0, 30, 0}, {5, 7}, wall);
         Quad({0.3f, -0.2f, 4}, {}, {2, 2}, card);
       },
       {},
       TextureFormat::RGB8},
      {"with a translucent face: painted back to front as before",
       [&] {
         Quad({0, 0, 6}, {}, {5, 7}, wall);
         Quad({0.3f, -0.2f, 4}, {40, 25, 10}, {2, 2}, card);
         Flat({-0.2f, 0.1f, 3}, {0, 20, 0}, {1, 1}, {1, 1, 1, 0.5f});
       },
       {},
       TextureFormat::RGBA8,
       Case::Same},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (QuadRenderer* q : rt.FindObjectsOfType<QuadRenderer>()) rt.DestroyImmediate(&q->object());
    for (BoxRenderer* b : rt.FindObjectsOfType<BoxRenderer>()) rt.DestroyImmediate(&b->object());
    c.build();
    // Three frames each way: square cards are drawn directly, then copied into the cache, then from the copy.
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      const Shot painted = Draw(false, c.masks, c.format), nearest = Draw(true, c.masks, c.format);
      ASSERT_GT(Changed(painted.picture, clear), kWidth * kHeight / 20) << "the world shows";
      const Mismatch m = Differ(painted.picture, nearest.picture);
      EXPECT_EQ(m.pixels, 0) << "first at " << m.firstX << "," << m.firstY;
      if (c.written == Case::Fewer) {
        EXPECT_LT(nearest.written, painted.written) << "what lies behind is not drawn";
      } else if (c.written == Case::NoMore) {
        EXPECT_LE(nearest.written, painted.written);
      } else {
        EXPECT_EQ(nearest.written, painted.written);
      }
    }
  }
}

TEST_F(FrontToBack, AScreenFullOfOpaqueFacesWritesEachPixelOnce) {
  Park();
  const Shot painted = Draw(false, {}, TextureFormat::RGBA8), nearest = Draw(true, {}, TextureFormat::RGBA8);
  EXPECT_EQ(Changed(nearest.picture, clear), kWidth * kHeight) << "no crack shows the clear colour";
  EXPECT_EQ(Differ(painted.picture, nearest.picture).pixels, 0);
  EXPECT_EQ(nearest.written, kWidth * kHeight);
  EXPECT_GT(painted.written, kWidth * kHeight * 5 / 4) << "the sky and the ground lie behind the hedges";
}

TEST_F(FrontToBack, AnOpaqueBackgroundIsNotClearedUnderButATranslucentOneIs) {
  const TexturePtr opaque = Checks(135, 240);
  auto rgb = std::make_shared<Texture>(90, 160, TextureFormat::RGB8);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 90; ++x) rgb->SetPixel(x, y, Color::Bytes(x * 2, y, 128));
  TexturePtr holed = Checks(135, 240);
  holed->SetPixel(70, 120, {1, 1, 1, 0.25f});  // one translucent texel
  struct Case {
    const char* what;
    TexturePtr background;
    Rect uv;
  } cases[] = {
      {"opaque, at twice its size (the camera picture)", opaque, {0, 0, 1, 1}},
      {"opaque, a part of it", opaque, {0.1f, 0.2f, 0.7f, 0.5f}},
      {"RGB", rgb, {0, 0, 1, 1}},
      {"one translucent texel", holed, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.background == opaque) {
      opaque->ApplyOpaque();  // its maker's word: nobody looks
      EXPECT_TRUE(opaque->KnownOpaque());
    } else if (c.background == holed) {
      holed->ApplyOpaque();
      holed->Apply();  // changed since: the word no longer holds, and the clear below must show
      EXPECT_FALSE(holed->KnownOpaque());
    }
    camera->backgroundTexture = c.background;
    camera->backgroundUvRect = c.uv;
    // What the frame shows: the clear colour, the background over it.
    Texture expected(kWidth, kHeight);
    Painter painter(expected);
    painter.Clear(clear);
    painter.DrawTexture({0, 0, kWidth, kHeight}, *c.background, Color::White(), c.uv);
    // Drawn over a target full of last frame's noise.
    Texture shown(kWidth, kHeight);
    std::srand(7);
    for (std::size_t i = 0; i < shown.byteSize(); ++i) shown.data()[i] = static_cast<std::uint8_t>(std::rand());
    Renderer::RenderCamera(rt, *camera, shown);
    const Mismatch m = Differ(expected, shown);
    EXPECT_EQ(m.pixels, 0) << "first at " << m.firstX << "," << m.firstY;
  }
}

// A picture of which only some rectangles are read (the simulated phone's
// one drawing for the screen and the CPU image): the pixels within them as
// a whole drawing has them, the others left as they were and never drawn.
TEST_F(FrontToBack, OnlyTheWantedRectanglesOfAPictureAreDrawn) {
  Park();
  const Shot whole = Draw(true, {}, TextureFormat::RGBA8);
  // A cross: a band across the middle rows and one down the middle columns.
  const PixelBounds wanted[] = {{0, 150, kWidth, 330}, {80, 0, 190, kHeight}};
  auto inside = [&](int x, int y) {
    for (const PixelBounds& b : wanted)
      if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) return true;
    return false;
  };
  const Color kept = Color::Bytes(255, 0, 255);
  for (bool translucent : {false, true}) {
    SCOPED_TRACE(translucent ? "with a translucent face: drawn whole" : "opaque");
    if (translucent) Flat({-0.2f, 0.1f, 3}, {0, 20, 0}, {1, 1}, {1, 1, 1, 0.5f});
    const Shot reference = Draw(true, {}, TextureFormat::RGBA8);
    Texture part(kWidth, kHeight);
    Painter(part).Clear(kept);
    const std::uint32_t all = ~0u;
    Renderer::RenderCameraLayers(rt, *camera, part, {&all, 1}, wanted);
    int wrong = 0, keptOutside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (inside(x, y)) {
          wrong += !(part.GetPixel(x, y) == reference.picture.GetPixel(x, y));
        } else {
          ++outside;
          keptOutside += part.GetPixel(x, y) == kept;
        }
      }
    EXPECT_EQ(wrong, 0) << "the wanted pixels as the whole picture has them";
    if (!translucent) {
      EXPECT_EQ(keptOutside, outside) << "the corners are not drawn";
      EXPECT_EQ(Renderer::Of(rt).worldPixelsWritten(), kWidth * kHeight - outside);
      EXPECT_EQ(Differ(reference.picture, whole.picture).pixels, 0);
    }
  }
}
