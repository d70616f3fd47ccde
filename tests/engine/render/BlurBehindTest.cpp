// A quad whose material has a _BlurStrength blurs what lies behind it, over
// its own outline only, and nothing in front of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace engine;

namespace {

// Black and white stripes 4 pixels wide fill a 100 × 100 view from 5 m; a
// clear blur quad 1 m away covers the left half; a red card in front of it
// sits inside that half.
struct BlurScene {
  Runtime rt;
  std::shared_ptr<Material> material = std::make_shared<Material>("Blur");

  BlurScene() {
    Input::Of(rt).SetScreenSize(100, 100);
    auto& cam = rt.CreateObject("Main Camera");
    cam.SetTag(Camera::kMainCameraTag);
    cam.AddComponent<Camera>();
    const float half = std::tan(30 * kDeg2Rad);  // of the view at 1 m
    auto stripes = std::make_shared<Texture>(100, 100);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) stripes->SetPixel(x, y, (x / 4) % 2 ? Color::White() : Color::Black());
    stripes->Apply();
    Quad("Stripes", {0, 0, 5}, {10 * half, 10 * half}).texture = stripes;
    auto& blur = Quad("BlurPlane", {-half / 2, 0, 1}, {half, 4});
    blur.color = Color::Clear();
    blur.material = material;
    Quad("Card", {-half * 0.4f, 0, 0.8f}, {0.1f, 0.1f}).color = {1, 0, 0, 1};
  }
  QuadRenderer& Quad(const char* name, Vec3 at, Vec2 size) {
    auto& o = rt.CreateObject(name);
    o.SetPosition(at);
    auto& q = o.AddComponent<QuadRenderer>();
    q.size = size;
    return q;
  }
  // The spread of brightness along a row segment: near 1 for sharp stripes.
  float Contrast(const Texture& t, int x0, int y) {
    float lo = 1, hi = 0;
    for (int x = x0; x < x0 + 16; ++x) {
      lo = std::min(lo, t.GetPixel(x, y).r);
      hi = std::max(hi, t.GetPixel(x, y).r);
    }
    return hi - lo;
  }
};

TEST(BlurBehind, BlursOnlyUnderItsOutlineAndOnlyWhatLiesBehind) {
  struct Case {
    const char* what;
    float strength;
    bool leftBlurred;
  } cases[] = {
      {"no strength: nothing blurred", 0, false},
      {"a strength below a pixel: nothing blurred", 0.004f, false},
      {"a strength of 5 pixels blurs the left half", 0.05f, true},
      {"strengths above the limit blur as much as the limit", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlurScene s;
    s.material->SetFloat("_BlurStrength", c.strength);
    const Texture& screen = Renderer::Of(s.rt).ReadScreen();
    for (int y : {10, 30, 70, 90}) {
      if (c.leftBlurred)
        EXPECT_LT(s.Contrast(screen, 8, y), 0.35f) << "row " << y;
      else
        EXPECT_GT(s.Contrast(screen, 8, y), 0.9f) << "row " << y;
      EXPECT_GT(s.Contrast(screen, 66, y), 0.9f) << "the right half is not under the quad, row " << y;
    }
    EXPECT_TRUE(engine::testing::Near(screen.GetPixel(25, 50), Color{1, 0, 0, 1})) << "the card in front stays sharp and red";
  }
}

}  // namespace

namespace {

// The proximity blur over a whole screen is done at half size; it stays
// close to the full-size blur (the measure, drawn with the exact faces):
// a table of strengths, over fine detail, plain colour edges, and a screen
// with odd sides.
TEST(BlurBehind, WideBlursAtHalfSizeStayCloseToTheFullSizeBlur) {
  struct Case {
    const char* what;
    int width, height;
    float strength;  // screen widths
    bool world = false;  // a textured wall behind the plane, a card before it
  } cases[] = {
      {"the proximity blur's strength on a phone-shaped screen", 270, 480, 0.008f * 4},
      {"the strongest blur", 270, 480, 0.05f},
      {"odd sides: the last row and column of blocks are halves", 271, 481, 0.03f},
      {"a world behind the plane, drawn at half size, and a card before it", 270, 480, 0.008f * 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto picture = [&](bool exact) {
      Runtime rt;
      Input::Of(rt).SetScreenSize(c.width, c.height);
      auto& cam = rt.CreateObject("Main Camera");
      cam.SetTag(Camera::kMainCameraTag);
      cam.AddComponent<Camera>();
      // Fine noise on the left, broad colour bands on the right.
      auto detail = std::make_shared<Texture>(64, 64, TextureFormat::RGB8);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
          detail->SetPixel(x, y, x < 32 ? Color::Bytes((x * 97 + y * 57) % 256, (x * 31 ^ y * 13) % 256, (x + y) % 2 * 255)
                                        : (y / 8) % 2 ? Color::Bytes(250, 200, 40) : Color::Bytes(20, 40, 160));
      detail->Apply();
      cam.GetComponent<Camera>()->backgroundTexture = detail;
      auto& plane = rt.CreateObject("BlurPlane", &cam);
      plane.SetLocalPosition({0, 0, 0.5f});
      auto& q = plane.AddComponent<QuadRenderer>();
      q.size = {1, 1};  // beyond the view at 0.5 m: the whole screen
      q.color = Color::Clear();
      q.material = std::make_shared<Material>("Blur");
      q.material->SetFloat("_BlurStrength", c.strength);
      if (c.world) {
        auto& wall = rt.CreateObject("Wall");
        wall.SetPosition({0.2f, -0.1f, 3});
        wall.SetEulerAngles({10, 30, 0});
        auto& w = wall.AddComponent<QuadRenderer>();
        w.size = {2, 2};
        w.texture = detail;
        auto& card = rt.CreateObject("Card", &cam);
        card.SetLocalPosition({0, 0, 0.4f});
        auto& k = card.AddComponent<QuadRenderer>();
        k.size = {0.05f, 0.05f};
        k.color = {1, 0, 0, 1};
      }
      Renderer::Of(rt).SetExactFaces(exact);
      return Renderer::Of(rt).ReadScreen().Copy();
    };
    const TexturePtr full = picture(true), half = picture(false);
    double sum = 0;
    int worst = 0;
    for (std::size_t i = 0; i < full->byteSize(); ++i) {
      const int d = std::abs(int(full->data()[i]) - int(half->data()[i]));
      sum += d;
      worst = std::max(worst, d);
    }
    const double mean = sum / static_cast<double>(full->byteSize());
    EXPECT_LT(mean, 1.5) << "levels of 255 a channel";
    EXPECT_LE(worst, 16);
    // And it is a blur: the noise is gone from both.
    const Color a = half->GetPixel(c.width / 4, c.height / 2), b = half->GetPixel(c.width / 4 + 1, c.height / 2);
    EXPECT_LT(std::fabs(a.r - b.r) + std::fabs(a.g - b.g), 0.1f);
    if (c.world) {
      EXPECT_TRUE(engine::testing::Near(half->GetPixel(c.width / 2, c.height / 2), Color{1, 0, 0, 1}))
          << "the card before the plane stays sharp and red";
    }
  }
}

}  // namespace

namespace {

// The box blur to the byte, against a plain reference: each pass the mean
// of 2r + 1 neighbours (clamped at the edges) as sum × ⌊2²⁴ / taps⌋ >> 24,
// rounded, rows first, then columns. A clear blur plane over the whole
// screen, drawn exactly, is that blur of what lies behind it.
std::vector<std::uint8_t> ReferenceBoxBlur(const Texture& t, int r) {
  const int w = t.width(), h = t.height(), ch = t.channels();
  const std::uint32_t scale = (1u << 24) / static_cast<std::uint32_t>(2 * r + 1);
  auto pass = [&](const std::vector<std::uint8_t>& in, bool rows) {
    std::vector<std::uint8_t> out(in.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < ch; ++c) {
          std::uint32_t sum = 0;
          for (int k = -r; k <= r; ++k) {
            const int sx = rows ? std::clamp(x + k, 0, w - 1) : x, sy = rows ? y : std::clamp(y + k, 0, h - 1);
            sum += in[(static_cast<std::size_t>(sy) * w + sx) * ch + c];
          }
          out[(static_cast<std::size_t>(y) * w + x) * ch + c] = static_cast<std::uint8_t>((sum * scale + (1u << 23)) >> 24);
        }
    return out;
  };
  return pass(pass(std::vector<std::uint8_t>(t.data(), t.data() + t.byteSize()), true), false);
}

TEST(BlurBehind, TheBoxBlurIsTheMeanOfItsNeighboursToTheByte) {
  struct Case {
    const char* what;
    int width, height;
    float strength;  // screen widths
  } cases[] = {
      {"a phone-shaped screen", 90, 160, 0.05f},
      {"odd sides", 37, 53, 0.05f},
      {"a radius of one", 64, 40, 0.016f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Runtime rt;
    Input::Of(rt).SetScreenSize(c.width, c.height);
    auto& cam = rt.CreateObject("Main Camera");
    cam.SetTag(Camera::kMainCameraTag);
    cam.AddComponent<Camera>();
    auto noise = std::make_shared<Texture>(c.width, c.height, TextureFormat::RGB8);
    std::uint32_t seed = 7;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        noise->SetPixel(x, y, Color::Bytes(seed >> 24, (seed >> 16) & 255, (seed >> 8) & 255));
      }
    noise->Apply();
    cam.GetComponent<Camera>()->backgroundTexture = noise;
    auto& plane = rt.CreateObject("BlurPlane", &cam);
    plane.SetLocalPosition({0, 0, 0.5f});
    auto& q = plane.AddComponent<QuadRenderer>();
    q.size = {2, 2};
    q.color = Color::Clear();
    q.material = std::make_shared<Material>("Blur");
    q.material->SetFloat("_BlurStrength", 0);
    Renderer::Of(rt).SetExactFaces(true);
    const TexturePtr behind = Renderer::Of(rt).ReadScreen().Copy();
    const int r = static_cast<int>(std::lround(c.strength * c.width));
    q.material->SetFloat("_BlurStrength", c.strength);
    Renderer::Of(rt).Render();
    const Texture& blurred = Renderer::Of(rt).ReadScreen();
    const std::vector<std::uint8_t> expected = ReferenceBoxBlur(*behind, r);
    ASSERT_EQ(expected.size(), blurred.byteSize());
    int differ = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) differ += expected[i] != blurred.data()[i];
    EXPECT_EQ(differ, 0) << "radius " << r;
  }
}

}  // namespace
