#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/BoxRenderer.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Painter.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace engine;
using engine::testing::InkOf;
using engine::testing::Near;

namespace {

const Color kSky = Color::Bytes(0, 0, 255), kRed = Color::Bytes(255, 0, 0), kGreen = Color::Bytes(0, 255, 0),
            kYellow = Color::Bytes(255, 255, 0), kWhite = Color::White();

// A 100 × 200 screen and a main camera at the origin looking along +z with a
// 90° vertical view: at depth 5 the screen spans x ±2.5 and y ±5, so world
// (x, y, 5) lands on pixel (50 + 20x, 100 + 20y).
struct RenderFixture : ::testing::Test {
  Runtime rt;
  Camera* camera = nullptr;
  ui::Canvas* canvas = nullptr;

  void SetUp() override {
    Input::Of(rt).SetScreenSize(100, 200);
    auto& cam = rt.CreateObject("Main Camera");
    cam.SetTag(Camera::kMainCameraTag);
    camera = &cam.AddComponent<Camera>();
    camera->fieldOfView = 90;
    camera->clearColor = kSky;
  }

  QuadRenderer& Quad(const char* name, Vec3 position, Vec2 size, Color color) {
    auto& o = rt.CreateObject(name);
    o.SetPosition(position);
    auto& q = o.AddComponent<QuadRenderer>();
    q.size = size;
    q.color = color;
    return q;
  }

  ui::Canvas& MakeCanvas(int sortingOrder = 0) {
    auto& c = rt.CreateObject("Canvas").AddComponent<ui::Canvas>();
    c.sortingOrder = sortingOrder;
    return c;
  }

  // An element by its bottom-left corner and size in screen pixels (no scaler).
  template <typename T>
  T& Element(ui::Canvas& c, const char* name, Rect r) {
    auto& o = rt.CreateObject(name, &c.object());
    o.AddComponent<ui::RectTransform>().Place({0, 0}, {r.x, r.y}, {r.width, r.height}, {0, 0});
    return o.AddComponent<T>();
  }

  const Texture& Frame() { return Renderer::Of(rt).ReadScreen(); }
};

Texture Quadrants() {
  Texture t(2, 2);
  t.SetPixel(0, 0, kRed);
  t.SetPixel(1, 0, kGreen);
  t.SetPixel(0, 1, Color::Bytes(0, 0, 255));
  t.SetPixel(1, 1, kWhite);
  return t;
}

}  // namespace

TEST_F(RenderFixture, CanvasImageCoversTheWorldQuadWhichCoversTheBackground) {
  Quad("Quad", {0, 0, 5}, {4, 4}, kRed);  // pixels x 10..90, y 60..140
  auto& c = MakeCanvas();
  Element<ui::Image>(c, "Panel", {0, 80, 50, 40}).color = kGreen;

  const Texture& screen = Frame();
  ASSERT_EQ(screen.width(), 100);
  ASSERT_EQ(screen.height(), 200);
  EXPECT_EQ(screen.GetPixel(25, 100), kGreen);  // canvas over the quad
  EXPECT_EQ(screen.GetPixel(75, 100), kRed);    // only the quad
  EXPECT_EQ(screen.GetPixel(50, 150), kSky);    // above it: background
  EXPECT_EQ(screen.GetPixel(5, 70), kSky);      // left of the quad, below the panel
  EXPECT_EQ(screen.GetPixel(25, 70), kRed);     // below the panel, still on the quad
  // the quad's edges land where the camera projects them
  EXPECT_EQ(screen.GetPixel(89, 139), kRed);
  EXPECT_EQ(screen.GetPixel(91, 100), kSky);
  EXPECT_EQ(screen.GetPixel(75, 141), kSky);
}

TEST_F(RenderFixture, QuadTexturesAreUprightAndFacingTheCamera) {
  auto& q = Quad("Card", {0, 0, 5}, {4, 4}, kWhite);
  q.texture = std::make_shared<Texture>(Quadrants());
  const Texture& screen = Frame();
  EXPECT_TRUE(Near(screen.GetPixel(20, 70), kRed));    // bottom left of the card
  EXPECT_TRUE(Near(screen.GetPixel(80, 70), kGreen));  // bottom right: not mirrored
  EXPECT_TRUE(Near(screen.GetPixel(20, 130), Color::Bytes(0, 0, 255)));
  EXPECT_TRUE(Near(screen.GetPixel(80, 130), kWhite));
  q.color = {1, 1, 1, 0.5f};  // tint alpha lets the sky through
  EXPECT_TRUE(Near(Frame().GetPixel(80, 70), {0, 0.5f, 0.5f, 1}, 3.0f / 255));
}

TEST_F(RenderFixture, NearerFacesHideFartherOnesWhateverTheirOrder) {
  Quad("Near", {0, 0, 4}, {1, 1}, kRed);
  Quad("Far", {0, 0, 8}, {6, 6}, kGreen);
  auto& box = rt.CreateObject("Box");
  box.SetPosition({2, 2, 6});
  box.AddComponent<BoxRenderer>().color = kYellow;  // in front of the far quad, upper right

  const Texture& screen = Frame();
  EXPECT_EQ(screen.GetPixel(50, 100), kRed);
  EXPECT_EQ(screen.GetPixel(50, 130), kGreen);  // the far quad spans y 62..137 at depth 8
  EXPECT_EQ(screen.GetPixel(50, 150), kSky);
  const Vec3 boxOnScreen = camera->WorldToScreenPoint({2, 2, 5.5f});  // its front face's centre
  EXPECT_EQ(screen.GetPixel(int(boxOnScreen.x), int(boxOnScreen.y)), kYellow);
}

// Layers: a later mask's faces cover an earlier mask's even when farther;
// within a mask nearer still wins; the camera's own mask plays no part.
TEST_F(RenderFixture, LayeredRenderingDrawsEachMaskOverTheOnesBefore) {
  auto layer = [](QuadRenderer& q, int l) { q.object().SetLayer(l); };
  layer(Quad("Near ground", {0, 0, 4}, {1, 1}, kRed), 3);
  layer(Quad("Far ground", {0, 0, 8}, {6, 6}, kGreen), 3);
  layer(Quad("Far standing", {1.5f, 0, 9}, {2, 2}, kYellow), 5);  // overlaps the near quad's right edge
  layer(Quad("Unlisted", {0, 0, 3}, {1, 1}, kWhite), 7);
  camera->cullingMask = 1u << 7;  // ignored
  Texture target(100, 200);
  const std::uint32_t masks[] = {1u << 3, 1u << 5};
  Renderer::RenderCameraLayers(rt, *camera, target, masks);
  EXPECT_EQ(target.GetPixel(45, 100), kRed) << "near ground, left of the standing quad";
  EXPECT_EQ(target.GetPixel(60, 100), kYellow) << "the later layer over the nearer ground";
  EXPECT_EQ(target.GetPixel(50, 125), kGreen);
  EXPECT_EQ(target.GetPixel(50, 180), kSky);
  const std::uint32_t none[] = {0};
  Renderer::RenderCameraLayers(rt, *camera, target, none);
  EXPECT_EQ(target.GetPixel(50, 100), kSky) << "cleared once, nothing drawn";
}

TEST_F(RenderFixture, OnlyActiveEnabledAndFrontFacingThingsAreDrawn) {
  struct Case {
    const char* what;
    std::function<void(QuadRenderer&)> change;
    bool drawn;
  } cases[] = {
      {"plain", [](QuadRenderer&) {}, true},
      {"object inactive", [](QuadRenderer& q) { q.object().SetActive(false); }, false},
      {"component disabled", [](QuadRenderer& q) { q.SetEnabled(false); }, false},
      {"layer culled by the camera", [this](QuadRenderer& q) { q.object().SetLayer(3); camera->cullingMask = ~(1u << 3); }, false},
      {"turned away, double-sided", [](QuadRenderer& q) { q.object().SetEulerAngles({0, 180, 0}); }, true},
      {"turned away, single-sided",
       [](QuadRenderer& q) {
         q.doubleSided = false;
         q.object().SetEulerAngles({0, 180, 0});
       },
       false},
      {"single-sided, facing the camera", [](QuadRenderer& q) { q.doubleSided = false; }, true},
      {"behind the camera", [](QuadRenderer& q) { q.object().SetPosition({0, 0, -5}); }, false},
      {"beyond the far plane", [this](QuadRenderer&) { camera->farClipPlane = 4; }, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    camera->cullingMask = ~0u;
    camera->farClipPlane = 1000;
    auto& q = Quad("Quad", {0, 0, 5}, {4, 4}, kRed);
    c.change(q);
    EXPECT_EQ(Frame().GetPixel(50, 100) == kRed, c.drawn);
    rt.DestroyImmediate(&q.object());
  }
}

TEST_F(RenderFixture, FloorThroughTheNearPlaneIsPerspectiveCorrect) {
  // A floor 1 below the eye from z = -10 to z = 30: near half red, far half green.
  auto& floor = Quad("Floor", {0, -1, 10}, {20, 40}, kWhite);
  floor.object().SetEulerAngles({90, 0, 0});  // local +y now points along world +z
  Texture stripes(1, 64);  // tall, so bilinear blending stays within a texel of the change
  for (int y = 0; y < 64; ++y) stripes.SetPixel(0, y, y < 32 ? kRed : kGreen);
  floor.texture = std::make_shared<Texture>(stripes);
  camera->nearClipPlane = 0.1f;

  const Texture& screen = Frame();
  EXPECT_EQ(screen.GetPixel(50, 150), kSky);  // above the horizon
  EXPECT_TRUE(Near(screen.GetPixel(50, 5), kRed));
  // The colour change sits where z = 10 projects, not half-way up the floor's screen span.
  const float line = camera->WorldToScreenPoint({0, -1, 10}).y;  // 100 - 20 / 2 = 90
  EXPECT_NEAR(line, 90, 0.01f);
  EXPECT_TRUE(Near(screen.GetPixel(50, int(line) - 3), kRed, 0.05f));
  EXPECT_TRUE(Near(screen.GetPixel(50, int(line) + 3), kGreen, 0.05f));
  EXPECT_TRUE(Near(screen.GetPixel(50, 95), kGreen, 0.05f));  // near the horizon: far floor
  EXPECT_EQ(screen.GetPixel(50, 98), kSky);                   // past its far end (y 96.7)
}

TEST_F(RenderFixture, CameraBackgroundFillsTheScreenBeforeTheWorld) {
  Texture feed(2, 1);
  feed.SetPixel(0, 0, kYellow);
  feed.SetPixel(1, 0, kGreen);
  camera->backgroundTexture = std::make_shared<Texture>(feed);
  Quad("Animal", {0, 0, 5}, {1, 1}, kRed);
  const Texture& screen = Frame();
  EXPECT_TRUE(Near(screen.GetPixel(2, 2), kYellow));
  EXPECT_TRUE(Near(screen.GetPixel(97, 197), kGreen));
  EXPECT_EQ(screen.GetPixel(50, 100), kRed);
  camera->backgroundUvRect = {1, 0, -1, 1};  // mirrored feed
  EXPECT_TRUE(Near(Frame().GetPixel(2, 2), kGreen));
}

TEST_F(RenderFixture, CanvasesDrawInSortingOrderAndWidgetsInHierarchyOrder) {
  auto& top = MakeCanvas(5);
  auto& bottom = MakeCanvas(0);
  Element<ui::Image>(top, "Top", {0, 0, 60, 60}).color = kRed;
  Element<ui::Image>(bottom, "Bottom", {0, 0, 100, 100}).color = kGreen;
  Element<ui::Image>(bottom, "Later sibling", {40, 40, 60, 60}).color = kYellow;
  auto& raw = Element<ui::RawImage>(bottom, "Raw", {0, 150, 20, 20});
  raw.texture = std::make_shared<Texture>(Quadrants());
  raw.uvRect = {0.5f, 0, 0.5f, 0.5f};  // the green texel only
  Element<ui::Image>(bottom, "Faded", {50, 150, 20, 20}).color = {1, 1, 1, 0.5f};

  const Texture& screen = Frame();
  EXPECT_EQ(screen.GetPixel(20, 20), kRed);      // sortingOrder 5 over everything of 0
  EXPECT_EQ(screen.GetPixel(50, 50), kRed);
  EXPECT_EQ(screen.GetPixel(80, 80), kYellow);   // the later sibling over the earlier
  EXPECT_EQ(screen.GetPixel(80, 20), kGreen);
  EXPECT_TRUE(Near(screen.GetPixel(10, 160), kGreen, 0.05f));  // bilinear: a touch of the next row
  EXPECT_TRUE(Near(screen.GetPixel(60, 160), {0.5f, 0.5f, 1, 1}, 2.5f / 255));
  top.object().SetActive(false);
  EXPECT_EQ(Frame().GetPixel(20, 20), kGreen);
}

TEST_F(RenderFixture, UiTextInkStaysInItsRectangle) {
  auto& c = MakeCanvas();
  auto& label = Element<ui::Text>(c, "Label", {10, 50, 80, 40});
  label.text = "Foka";
  label.fontSize = 24;
  label.color = kWhite;
  label.alignment = ui::TextAnchor::MiddleCenter;
  camera->clearColor = Color::Black();
  const Texture& screen = Frame();
  auto inside = InkOf(screen, Color::Black(), 10, 50, 90, 90);
  EXPECT_GT(inside.count, 40);
  EXPECT_EQ(InkOf(screen, Color::Black()).count, inside.count);
  EXPECT_NEAR(inside.cx(), 50, 4);
}

TEST_F(RenderFixture, WithoutACameraTheScreenIsBlackUnderTheUi) {
  rt.DestroyImmediate(&camera->object());
  Quad("Unseen", {0, 0, 5}, {4, 4}, kRed);
  auto& c = MakeCanvas();
  Element<ui::Image>(c, "Panel", {0, 0, 10, 10}).color = kGreen;
  const Texture& screen = Frame();
  EXPECT_EQ(screen.GetPixel(50, 100), Color::Black());
  EXPECT_EQ(screen.GetPixel(5, 5), kGreen);
}

TEST_F(RenderFixture, DisabledRendererDrawsOnReadAndEnabledOneEveryFrame) {
  Renderer& r = Renderer::Of(rt);
  EXPECT_FALSE(r.enabled());
  rt.Step(1.0 / 60);
  EXPECT_EQ(r.framesRendered(), 0);  // headless: nothing drawn until asked
  auto& q = Quad("Quad", {0, 0, 5}, {4, 4}, kRed);
  EXPECT_EQ(r.ReadScreen().GetPixel(50, 100), kRed);
  EXPECT_EQ(r.framesRendered(), 1);

  r.SetEnabled(true);
  rt.Step(1.0 / 60);
  rt.Step(1.0 / 60);
  EXPECT_EQ(r.framesRendered(), 3);
  q.object().SetActive(false);
  EXPECT_EQ(r.ReadScreen().GetPixel(50, 100), kRed);  // enabled: the last frame as drawn
  rt.Step(1.0 / 60);
  EXPECT_EQ(r.ReadScreen().GetPixel(50, 100), kSky);

  Input::Of(rt).SetScreenSize(60, 40);  // the screen image follows the screen size
  rt.Step(1.0 / 60);
  EXPECT_EQ(r.ReadScreen().width(), 60);
  EXPECT_EQ(r.ReadScreen().height(), 40);
}

TEST_F(RenderFixture, ScreenshotWritesTheScreenAsPng) {
  engine::testing::ScratchFolder dir;
  Quad("Quad", {0, 0, 5}, {4, 4}, kRed);
  ASSERT_TRUE(Renderer::Of(rt).Screenshot(dir / "shot.png"));
  TexturePtr back = LoadImageFile(dir / "shot.png");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width(), 100);
  EXPECT_EQ(back->GetPixel(50, 100), kRed);
  EXPECT_EQ(back->GetPixel(50, 190), kSky);
}

TEST_F(RenderFixture, CamerasWithATargetTextureDrawIntoIt) {
  auto& o = rt.CreateObject("Feed camera");
  auto& feed = o.AddComponent<Camera>();
  feed.fieldOfView = 90;
  feed.clearColor = kYellow;
  feed.targetTexture = std::make_shared<Texture>(20, 10);
  o.SetPosition({0, 0, 4});  // right in front of the quad
  Quad("Quad", {0, 0, 5}, {0.5f, 0.5f}, kRed);
  Renderer::Of(rt).Render();
  EXPECT_EQ(feed.targetTexture->GetPixel(10, 5), kRed);
  EXPECT_EQ(feed.targetTexture->GetPixel(1, 1), kYellow);
  EXPECT_GE(feed.targetTexture->version(), 1u);
}

TEST_F(RenderFixture, PicturesShowTheirLastApplyAndMatchADirectBlit) {
  auto& c = MakeCanvas();
  auto sprite = std::make_shared<Texture>(Quadrants());
  auto& image = Element<ui::Image>(c, "Icon", {10.3f, 20.6f, 50, 70});  // scaled, off the pixel grid
  image.sprite = sprite;
  image.color = {1, 1, 1, 0.8f};
  auto& quad = Quad("Card", {0, 3, 5}, {2, 2}, kWhite);
  quad.texture = sprite;

  Texture expected(100, 200);
  Painter(expected).Clear(kSky);
  Painter(expected).DrawTexture({10.3f, 20.6f, 50, 70}, *sprite, {1, 1, 1, 0.8f});
  for (int frame = 0; frame < 2; ++frame) {  // the second frame draws from the cache
    const Texture& screen = Frame();
    for (int y = 15; y < 95; y += 3)
      for (int x = 5; x < 65; x += 3) ASSERT_TRUE(Near(screen.GetPixel(x, y), expected.GetPixel(x, y), 2.5f / 255)) << x << "," << y;
  }

  sprite->Fill(kYellow);  // not applied yet: the renderer still shows the old picture
  EXPECT_FALSE(Near(Frame().GetPixel(35, 55), {0.8f, 0.8f, 0.2f, 1}, 0.02f));
  sprite->Apply();
  const Texture& screen = Frame();
  EXPECT_TRUE(Near(screen.GetPixel(35, 55), {0.8f, 0.8f, 0.2f, 1}, 2.5f / 255));  // 0.8 yellow over the sky
  EXPECT_TRUE(Near(screen.GetPixel(50, 160), kYellow));                      // the quad too

  // A picture that changes every frame (a video) and then rests shows its current state throughout.
  const Color frames[] = {kRed, kGreen, kWhite, kRed, kRed, kRed, kRed};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    if (i < 4) {
      sprite->Fill(frames[i]);
      sprite->Apply();
    }
    const Color c = frames[i];
    EXPECT_TRUE(Near(Frame().GetPixel(35, 55), {c.r * 0.8f, c.g * 0.8f, c.b * 0.8f + 0.2f, 1}, 2.5f / 255));
  }

  image.sprite = std::make_shared<Texture>(2, 2);  // the old one freed, a new one maybe at its address
  quad.texture.reset();
  sprite.reset();
  image.sprite->Fill(kGreen);
  EXPECT_TRUE(Near(Frame().GetPixel(35, 55), {0, 0.8f, 0.2f, 1}, 2.5f / 255));
}
