// World faces drawn by spans, their texels sampled a whole span at a time
// against the same spans sampled one segment at a time: the same bytes,
// nearest first and back to front.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "RenderTestSupport.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/BoxRenderer.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

// Ramps, 3-texel checks (sharp against the bilinear weights) and, with
// alpha, a soft edge clear at the corners.
TexturePtr Pattern(int w, int h, bool alpha) {
  auto t = std::make_shared<Texture>(w, h, alpha ? TextureFormat::RGBA8 : TextureFormat::RGB8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Adding 0.5 measures from texel centres, which keeps the edge symmetrical about the middle
      // for odd and even sizes alike.
      const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
      // Alpha stays 1 up to a squared distance of 0.125 and reaches 0 at 0.25, half the texture's
      // width from the centre. Near a corner the squared distance is about 0.5, giving 2 - 4 = -2,
      // which is clamped to 0.
      const float a = alpha ? std::clamp(2.0f - 8 * (dx * dx + dy * dy), 0.0f, 1.0f) : 1.0f;
      // The lower bound of 1 avoids dividing zero by zero when a side has one texel, as in the dot
      // and column patterns; the ramp is then 0.
      t->SetPixel(x, y, {x / std::max(1.0f, w - 1.0f), y / std::max(1.0f, h - 1.0f), ((x / 3 + y / 3) % 2) ? 0.85f : 0.15f, a});
    }
  return t;
}

struct SpanSampling : engine::testing::WorldScene {
  // The switch belongs to Renderer as a whole, not to this runtime. Putting it back here stops a
  // failed assertion from leaving later tests on segmented spans.
  void TearDown() override { Renderer::SetSegmentedSpans(false); }

  // Returns the picture by value, so the first drawing is still there to compare after the second
  // has gone to the same screen.
  Texture Draw(bool segmented) {
    Renderer::SetSegmentedSpans(segmented);
    return *Renderer::Of(rt).ReadScreen().Copy();
  }
};

}  // namespace

TEST_F(SpanSampling, WholeSpansGiveTheBytesOfSegmentBySegment) {
  const TexturePtr ground = Pattern(256, 256, false), sprite = Pattern(96, 80, true), huge = Pattern(1024, 700, false);
  const TexturePtr dot = Pattern(1, 1, false), strip = Pattern(2, 1, true), column = Pattern(1, 5, false);
  struct Case {
    const char* what;
    // Kept as a function because the faces must be made only after the last case's have been
    // destroyed. The textures are captured by reference and outlive every call.
    std::function<void()> build;
  } cases[] = {
      {"a floor at a grazing angle, far into the distance",
       [&] { Quad({0, -1, 30}, {89.2f, 0, 0}, {8, 60}, ground); }},
      {"a floor through the near plane, turned", [&] { Quad({0.4f, -0.8f, 6}, {90, 27, 0}, {7, 30}, ground); }},
      {"a steep wall seen edge on, partly off screen", [&] { Quad({-1.1f, 0.2f, 5}, {0, 86, 9}, {12, 3}, ground); }},
      {"partly off every side and leaning", [&] { Quad({0.3f, 0.1f, 3}, {35, -40, 15}, {9, 11}, ground); }},
      {"a texture far bigger than its pixels", [&] { Quad({0, 0, 5}, {50, 20, 0}, {2.5f, 2}, huge); }},
      {"a single texel, two and a column (every sample clamped)",
       [&] {
         Quad({-0.6f, 0.6f, 4}, {30, 40, 0}, {1.2f, 1.2f}, dot);
         Quad({0.6f, 0.6f, 4}, {-30, 20, 10}, {1.2f, 1.2f}, strip);
         Quad({0, -0.7f, 4}, {60, -10, 0}, {1.5f, 1.5f}, column);
       }},
      {"a texture repeated far past its edges (coordinates beyond fixed point)",
       [&] { Quad({0, 0, 4}, {40, 25, 0}, {3, 3}, ground).uvRect = {-300, -2, 600, 5}; }},
      {"a part of a texture, mirrored", [&] { Quad({0, 0, 4}, {20, 200, 5}, {2, 2}, ground).uvRect = {0.3f, 0.2f, 0.4f, 0.5f}; }},
      {"translucent sprites over a floor, tinted and faded",
       [&] {
         // The floor is made before the translucent sprites, so blending has something behind it,
         // and both drawing orders must agree with their own reference.
         Quad({0, -1, 8}, {85, 0, 0}, {8, 20}, ground);
         Quad({-0.4f, 0, 3.5f}, {15, 35, 0}, {1.5f, 1.3f}, sprite).color = {1, 0.7f, 0.5f, 0.8f};
         Quad({0.5f, 0.3f, 3}, {-25, -50, 20}, {1.2f, 1}, sprite);
       }},
      {"a floor behind nearer faces that leave gaps",
       [&] {
         Quad({0, -1, 10}, {88, 0, 0}, {10, 40}, ground);
         // Five narrow faces run from x = -1.2 to 1.2 and from z = 3 to 3.8, each turned 30
         // degrees further. They cut the floor's rows into pieces of uneven length.
         for (int i = 0; i < 5; ++i) Quad({-1.2f + 0.6f * i, -0.5f + 0.13f * i, 3 + 0.2f * i}, {10, 30.0f * i, 7}, {0.3f, 1.7f}, ground);
         auto& box = rt.CreateObject("Box");
         box.SetPosition({0.2f, 0.4f, 4});
         box.SetEulerAngles({25, 40, 0});
         box.AddComponent<BoxRenderer>().color = {0.9f, 0.8f, 0.2f, 1};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one runtime, so quads and boxes left from the last case would be drawn into
    // this one. Their whole objects are destroyed, not only the renderers.
    for (QuadRenderer* q : rt.FindObjectsOfType<QuadRenderer>()) rt.DestroyImmediate(&q->object());
    for (BoxRenderer* b : rt.FindObjectsOfType<BoxRenderer>()) rt.DestroyImmediate(&b->object());
    c.build();
    for (bool nearestFirst : {true, false}) {
      SCOPED_TRACE(nearestFirst ? "nearest first" : "back to front");
      Renderer::Of(rt).SetFrontToBack(nearestFirst);
      // The two pictures are drawn in this order from the same unchanged scene, so the sampling
      // switch is the only thing that differs. Each drawing order has its own reference and is not
      // compared with the other.
      const Texture reference = Draw(true), spans = Draw(false);
      // Two empty screens would also be equal byte for byte, so the case counts only if enough
      // pixels differ from the background.
      ASSERT_GT(engine::testing::InkOf(reference, Color::Bytes(10, 40, 90)).count, 2000) << "the faces show";
      const int ch = spans.channels();
      int differ = 0, firstX = -1, firstY = -1;
      for (int y = 0; y < spans.height(); ++y)
        for (int x = 0; x < spans.width(); ++x) {
          const std::size_t i = (static_cast<std::size_t>(y) * spans.width() + x) * ch;
          // The counter goes up only when the bytes differ, because && stops early otherwise. It
          // equals 0 just once, so the first position is kept while the rest are still counted.
          if (std::memcmp(spans.data() + i, reference.data() + i, ch) != 0 && differ++ == 0) {
            firstX = x;
            firstY = y;
          }
        }
      // This check does not stop the test, so one run reports every case and drawing order that
      // differs.
      EXPECT_EQ(differ, 0) << "pixels differ, the first at " << firstX << "," << firstY;
    }
  }
}
