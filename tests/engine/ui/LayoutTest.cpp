/*
 * Checks how canvas scaling, anchors, pivots, nesting and aspect ratios turn into rectangles on
 * screen. Tests build elements in a UiScene, set layout fields and compare WorldRect, in pixels,
 * with numbers worked out by hand. Layout queries answer from the current fields without a frame
 * in between, so most checks read straight after a change. Frames is needed where the scene
 * transform has to catch up with the layout, or to see that writing results back leaves them
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/ui/AspectRatioFitter.h"
#include "tests/engine/ui/UiScene.h"

using namespace uitest;

namespace {

// Compares within a thousandth because scale factors and nested transforms leave float rounding;
// why names the failing case in the output.
void ExpectRect(const Rect& got, const Rect& want, const char* why) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << why;
  EXPECT_NEAR(got.y, want.y, 1e-3) << why;
  EXPECT_NEAR(got.width, want.width, 1e-3) << why;
  EXPECT_NEAR(got.height, want.height, 1e-3) << why;
}

}  // namespace

TEST(CanvasScaler, ScaleFactorFromTheReferenceResolution) {
  struct Case {
    Vec2 screen;
    float match;
    float factor;
    const char* why;
  };
  // The factor is (width / 1080)^(1 - match) * (height / 1920)^match. For 2160 x 960 at 0.5 that
  // is sqrt(2 * 0.5) = 1, where a plain average would give 1.25. In the last case an unclamped
  // match of 7 would give 2^-6.
  const Case cases[] = {
      {{540, 960}, 0.5f, 0.5f, "half the reference on both sides"},
      {{1080, 1080}, 0.0f, 1.0f, "width only: the width matches"},
      {{1080, 1080}, 1.0f, 0.5625f, "height only: 1080 / 1920"},
      {{1080, 1080}, 0.5f, 0.75f, "between, in log space: sqrt(1 * 0.5625)"},
      {{2160, 960}, 0.5f, 1.0f, "twice as wide, half as tall"},
      {{2160, 1920}, 7.0f, 1.0f, "match is clamped to 1"},
  };
  for (const auto& c : cases) {
    UiScene ui(int(c.screen.x), int(c.screen.y));
    auto& scaler = ui.canvas->object().AddComponent<CanvasScaler>();
    scaler.referenceResolution = {1080, 1920};
    scaler.matchWidthOrHeight = c.match;
    EXPECT_NEAR(ui.canvas->scaleFactor(), c.factor, 1e-5) << c.why;
    Vec2 size = ui.canvas->size();
    // Canvas units times the factor are pixels: 540 / 0.5 makes a canvas 1080 units wide, which
    // still fills the 540-pixel screen.
    EXPECT_NEAR(size.x, c.screen.x / c.factor, 1e-2) << c.why << ": the canvas is the screen over the factor";
    EXPECT_NEAR(size.y, c.screen.y / c.factor, 1e-2) << c.why;
    ExpectRect(ui.canvas->WorldRect(), {0, 0, c.screen.x, c.screen.y}, c.why);
  }
}

TEST(CanvasScaler, ConstantSizeDisabledAndDegenerateScreens) {
  UiScene ui(540, 960);
  auto& scaler = ui.canvas->object().AddComponent<CanvasScaler>();
  scaler.uiScaleMode = ScaleMode::ConstantPixelSize;
  // In this mode the field is the factor itself, and the screen size plays no part.
  scaler.scaleFactor = 2;
  EXPECT_FLOAT_EQ(ui.canvas->scaleFactor(), 2);
  scaler.uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler.SetEnabled(false);
  // The field still holds 2, so the 1 shows that the whole component is passed over, not just its
  // screen-size mode.
  EXPECT_FLOAT_EQ(ui.canvas->scaleFactor(), 1) << "a disabled scaler does not scale";
  // Asked directly, the scaler computes even while disabled. A screen side of 0 has no logarithm,
  // so the answer falls back to 1.
  EXPECT_FLOAT_EQ(scaler.ScaleFactorFor({0, 960}), 1) << "no log of zero";
  scaler.referenceResolution = {0, 0};
  // A reference of 0 would mean dividing by zero, so it falls back to 1 too.
  EXPECT_FLOAT_EQ(scaler.ScaleFactorFor({540, 960}), 1);
}

TEST(CanvasScaler, AnElementScaledByTheInverseFactorKeepsItsPixelSize) {
  // What a "keep my pixel size" element does: reference 1080 x 1920, match
  // 0.5 on a 540 x 960 screen scales the canvas by 0.5; a local scale of 2
  // undoes it.
  UiScene ui(540, 960);
  auto& scaler = ui.canvas->object().AddComponent<CanvasScaler>();
  scaler.matchWidthOrHeight = 0.5f;
  // An ASSERT, since the inverse taken next and both rectangles rest on this factor.
  ASSERT_FLOAT_EQ(ui.canvas->scaleFactor(), 0.5f);
  float undo = 1 / ui.canvas->scaleFactor();
  EXPECT_FLOAT_EQ(undo, 2);
  auto& plain = ui.Element("plain", {100, 100}, {100, 100});
  auto& kept = ui.Element("kept", {100, 100}, {100, 100});
  kept.object().SetLocalScale({undo, undo, undo});
  // The corner at 100 units lands on pixel 50 and the 100 units shrink to 50 pixels. The other
  // element has the same corner because its pivot is there, and scaling leaves the pivot in place.
  ExpectRect(plain.WorldRect(), {50, 50, 50, 50}, "follows the canvas");
  ExpectRect(kept.WorldRect(), {50, 50, 100, 100}, "scales about its pivot and keeps 100 pixels");
}

TEST(RectTransform, LayoutOnScreen) {
  struct Case {
    const char* why;
    std::function<RectTransform&(UiScene&)> build;
    Rect world;
  };
  const Case cases[] = {
      {"stretch with insets left, bottom, right, top",
       [](UiScene& ui) -> RectTransform& {
         auto& r = ui.Element("r", {}, {});
         // The insets come off the 1080 x 1920 canvas: 1080 - 10 - 30 = 1040 wide and 1920 - 20 -
         // 40 = 1860 high.
         r.Stretch(10, 20, 30, 40);
         return r;
       },
       {10, 20, 1040, 1860}},
      {"anchored top right, pivot top right, pulled in by 10",
       [](UiScene& ui) -> RectTransform& {
         auto& r = ui.Element("r", {}, {});
         // The pivot lands at (1070, 1910), and since it is the top right corner, the rectangle
         // starts a full size before it: 970 and 1860.
         r.Place({1, 1}, {-10, -10}, {100, 50}, {1, 1});
         return r;
       },
       {970, 1860, 100, 50}},
      {"centre anchor, centre pivot",
       [](UiScene& ui) -> RectTransform& {
         auto& r = ui.Element("r", {}, {});
         // The pivot is at (540 + 20, 960), and half the size is taken off on each axis: 510 and
         // 910.
         r.Place({0.5f, 0.5f}, {20, 0}, {100, 100});
         return r;
       },
       {510, 910, 100, 100}},
      {"horizontal stretch, fixed height, anchored at the bottom",
       [](UiScene& ui) -> RectTransform& {
         auto& r = ui.Element("r", {}, {});
         r.anchorMin = {0, 0};
         r.anchorMax = {1, 0};
         r.pivot = {0.5f, 0};
         // sizeDelta adds to the span between the anchors. Across, that span is 1080, so the width
         // is 1080 - 100 = 980; upward the anchors coincide, so 200 is the height itself. The
         // pivot sits at x = 540, which puts the left edge at 540 - 490 = 50.
         r.sizeDelta = {-100, 200};
         r.anchoredPosition = {0, 30};
         return r;
       },
       {50, 30, 980, 200}},
      {"nested: corner of a parent inset by 100",
       [](UiScene& ui) -> RectTransform& {
         auto& panel = ui.Element("panel", {}, {});
         panel.Stretch(100, 100, 100, 100);
         return ui.Element("child", {5, 5}, {10, 10}, &panel.object());
       },
       {105, 105, 10, 10}},
      {"scaled parent: a 200 x 200 panel at scale 2 about its centre",
       [](UiScene& ui) -> RectTransform& {
         auto& panel = ui.Element("panel", {}, {});
         panel.Place({0.5f, 0.5f}, {0, 0}, {200, 200});
         panel.object().SetLocalScale({2, 2, 1});
         auto& child = ui.Element("child", {}, {}, &panel.object());
         // At scale 2 the panel covers 400 x 400 about (540, 960), so its top right corner is at
         // (740, 1160). The child inherits the scale, measures 20 x 20 and starts at (720, 1140).
         child.Place({1, 1}, {0, 0}, {10, 10}, {1, 1});
         return child;
       },
       {720, 1140, 20, 20}},
  };
  for (const auto& c : cases) {
    UiScene ui;
    // The reference points into the scene, so ui has to outlive it, and each case gets a scene of
    // its own.
    RectTransform& r = c.build(ui);
    ExpectRect(r.WorldRect(), c.world, c.why);
  }
}

TEST(RectTransform, RectAndSizeInParentSpace) {
  UiScene ui;
  auto& panel = ui.Element("panel", {}, {});
  panel.pivot = {0.5f, 0.5f};
  panel.Stretch(100, 100, 100, 100);  // 880 x 1720, pivot at the centre
  auto& child = ui.Element("child", {}, {}, &panel.object());
  child.anchorMin = {0, 0};
  child.anchorMax = {0.5f, 1};
  child.pivot = {0, 0};
  child.sizeDelta = {-40, 0};
  child.anchoredPosition = {10, 0};
  // The anchors span half of 880, and sizeDelta takes off 40: 440 - 40 = 400. The height is the
  // panel's full 1720.
  EXPECT_EQ(child.size(), (Vec2{400, 1720}));
  // With the panel's pivot at its centre, its left edge is -440 and its bottom -860; the child
  // starts 10 to the right of that edge.
  ExpectRect(child.rect(), {-440 + 10, -860, 400, 1720}, "in the panel's space, about the panel's pivot");
  ExpectRect(child.localRect(), {0, 0, 400, 1720}, "about its own pivot");
}

TEST(RectTransform, SceneTransformFollowsTheLayoutAndMovesItBack) {
  UiScene ui;
  auto& a = ui.Element("a", {100, 200}, {50, 50});
  auto& b = ui.Element("b", {700, 900}, {10, 10});
  // The scene transforms are read next, and the UI pass of a frame is what brings them in step
  // with the layout.
  ui.Frames();
  EXPECT_EQ(a.object().position(), (Vec3{100, 200, 0})) << "a UI object's position is its pivot on screen";

  // Putting b where a is (a highlight moved onto a dot) moves b's layout.
  b.object().SetPosition(a.object().position());
  // No frame has run since SetPosition: reading the layout already picks up a changed transform.
  ExpectRect(b.WorldRect(), {100, 200, 10, 10}, "moved through the scene transform");
  EXPECT_EQ(b.anchoredPosition, (Vec2{100, 200}));

  // And an animation writing anchoredPosition moves the transform.
  b.anchoredPosition = {5, 6};
  ui.Frames();
  EXPECT_EQ(b.object().position(), (Vec3{5, 6, 0})) << "in step after the UI pass";

  // Both changed since the last sync: the layout wins.
  b.anchoredPosition = {7, 8};
  b.object().SetLocalPosition({1000, 1000, 0});
  // The position of 1000 written to the transform is dropped, although it was set last.
  ExpectRect(b.WorldRect(), {7, 8, 10, 10}, "anchoredPosition wins");
}

TEST(RectTransform, TheCanvasFollowsAScreenResize) {
  UiScene ui(1080, 1920);
  auto& r = ui.Element("r", {}, {});
  r.Place({1, 1}, {0, 0}, {100, 100}, {1, 1});
  ExpectRect(r.WorldRect(), {980, 1820, 100, 100}, "before");
  ui.input.SetScreenSize(540, 960);
  // The anchor moves to (540, 960) while the size stays at 100 pixels, as this canvas has no
  // scaler: 540 - 100 = 440 and 960 - 100 = 860.
  ExpectRect(r.WorldRect(), {440, 860, 100, 100}, "still at the top right corner");
}

TEST(AspectRatioFitter, AdjustsItsRectangle) {
  struct Case {
    AspectMode mode;
    float ratio;
    Vec2 size;
    const char* why;
  };
  // Parent: a 400 x 200 panel; the element starts as 100 x 100.
  const Case cases[] = {
      {AspectMode::None, 2, {100, 100}, "nothing"},
      {AspectMode::WidthControlsHeight, 2, {100, 50}, "height = width / 2"},
      {AspectMode::HeightControlsWidth, 2, {200, 100}, "width = height * 2"},
      {AspectMode::FitInParent, 1, {200, 200}, "square inside 400 x 200"},
      {AspectMode::FitInParent, 4, {400, 100}, "wide inside 400 x 200"},
      {AspectMode::EnvelopeParent, 1, {400, 400}, "square covering 400 x 200"},
      {AspectMode::FitInParent, 0, {100, 100}, "a ratio of 0 adjusts nothing"},
  };
  // Fitting takes the largest size within the parent: ratio 4 gives 400 wide and 400 / 4 = 100
  // high. Enveloping takes the smallest that covers it, so a square grows to the longer side, 400.
  for (const auto& c : cases) {
    UiScene ui;
    auto& panel = ui.Element("panel", {0, 0}, {400, 200});
    auto& r = ui.Element("r", {0, 0}, {100, 100}, &panel.object());
    auto& fitter = r.object().AddComponent<AspectRatioFitter>();
    fitter.aspectMode = c.mode;
    fitter.aspectRatio = c.ratio;
    EXPECT_EQ(r.size(), c.size) << c.why;
    ui.Frames();
    // The frame stores the fitted size in the element, and fitting that again must give the same:
    // 100 x 50 stays as it is instead of shrinking once more.
    EXPECT_EQ(r.size(), c.size) << c.why << " (after writing back)";
  }
}

TEST(AspectRatioFitter, FollowsARatioChangedFromCode) {
  UiScene ui(540, 960);
  // Starts with no size in the bottom-left corner, so both the size and the centring seen below
  // come from the fitter.
  auto& view = ui.Element("view", {}, {});
  view.pivot = {0.5f, 0.5f};
  auto& fitter = view.object().AddComponent<AspectRatioFitter>();
  fitter.aspectMode = AspectMode::FitInParent;
  fitter.aspectRatio = 540.0f / 960.0f;
  ExpectRect(view.WorldRect(), {0, 0, 540, 960}, "screen ratio fills the screen");
  fitter.aspectRatio = 2;  // a landscape photo
  // The full width of 540 at ratio 2 is 270 high; half of that below the middle of the screen,
  // 480, puts the bottom edge at 345.
  ExpectRect(view.WorldRect(), {0, 480 - 135, 540, 270}, "letterboxed, centred");
}
