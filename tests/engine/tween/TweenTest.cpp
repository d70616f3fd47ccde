/*
 * Drives tweens through a runtime's frames and checks where the target stands afterwards. A test
 * starts a tween, advances the clock with Step or RunFor, then reads the position and the handle.
 * Expected positions go by eased time, so half the duration already means three quarters of the
 * distance. RunningTweens counts what the runtime still holds, while a handle reports on or kills
 * its own tween.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

using namespace engine;
using namespace engine::tween;

TEST(Tween, EasesOutQuad) {
  struct Case {
    float t, eased;
  };
  // The curve is 1 - (1 - t)^2, so 0.5 gives 1 - 0.25 = 0.75. Times outside 0 to 1 are clamped
  // first: 2 would otherwise come back down to 0.
  for (auto c : {Case{0, 0}, Case{0.5f, 0.75f}, Case{1, 1}, Case{2, 1}, Case{-1, 0}}) {
    EXPECT_FLOAT_EQ(EaseOutQuad(c.t), c.eased) << c.t;
  }
}

TEST(Tween, MovesLocalXOverItsDurationThenCompletesOnce) {
  Runtime rt;
  auto& o = rt.CreateObject("o");
  o.SetLocalPosition({100, 7, 3});
  int completed = 0;
  auto h = MoveLocalX(o, 200, 1.0f);
  h.OnComplete([&] { ++completed; });
  rt.Step(0.5);
  EXPECT_FLOAT_EQ(o.localPosition().x, 175) << "halfway in time, three quarters of the way";
  EXPECT_EQ(o.localPosition().y, 7) << "y and z untouched";
  EXPECT_EQ(o.localPosition().z, 3);
  EXPECT_TRUE(h.isPlaying());
  // The clock reaches 1.1, past the duration of 1, so the end value has to be clamped to hit 200.
  rt.Step(0.6);
  EXPECT_FLOAT_EQ(o.localPosition().x, 200) << "lands exactly on the end";
  EXPECT_FALSE(h.isPlaying());
  // One more frame after the end would expose a second completion.
  rt.Step(0.5);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(RunningTweens(rt), 0);
}

TEST(Tween, ANewTweenOfTheSamePropertyReplacesTheRunningOne) {
  Runtime rt;
  auto& o = rt.CreateObject("o");
  bool firstCompleted = false;
  auto first = MoveLocalX(o, 706.3f, 0.2f);
  first.OnComplete([&] { firstCompleted = true; });
  rt.Step(0.1);
  float mid = o.localPosition().x;
  auto second = MoveLocalX(o, 540.2f, 0.2f);
  EXPECT_FALSE(first.isPlaying());
  EXPECT_TRUE(second.isPlaying());
  // Long enough for both durations: the first callback would have fired by now had its tween still
  // been running.
  rt.RunFor(0.5);
  EXPECT_FLOAT_EQ(o.localPosition().x, 540.2f);
  EXPECT_FALSE(firstCompleted) << "a replaced tween never completes";
  EXPECT_GT(mid, 0);

  auto& other = rt.CreateObject("other");
  // The earlier tween of o has ended by now, so just these two are left running.
  auto a = MoveLocalX(o, 10, 1);
  auto b = MoveLocalX(other, 10, 1);
  EXPECT_TRUE(a.isPlaying()) << "another target's tween replaces nothing";
  EXPECT_EQ(RunningTweens(rt), 2);
}

TEST(Tween, DiesWithItsTarget) {
  Runtime rt;
  auto& o = rt.CreateObject("o");
  bool completed = false;
  auto h = MoveLocalX(o, 100, 1);
  h.OnComplete([&] { completed = true; });
  rt.Step(0.25);
  // The reference o dangles from here on; only the handle and the runtime may be asked.
  rt.DestroyImmediate(&o);
  EXPECT_FALSE(h.isPlaying());
  rt.RunFor(2);
  EXPECT_FALSE(completed);
  EXPECT_EQ(RunningTweens(rt), 0);
}

TEST(Tween, RunsOnScaledTimeAndCanBeKilled) {
  Runtime rt;
  auto& o = rt.CreateObject("o");
  auto h = MoveLocalX(o, 100, 1);
  rt.SetTimeScale(0);
  rt.RunFor(5);
  EXPECT_EQ(o.localPosition().x, 0) << "time scale 0 holds it";
  EXPECT_TRUE(h.isPlaying());
  rt.SetTimeScale(2);
  rt.Step(0.25);
  EXPECT_FLOAT_EQ(o.localPosition().x, 75) << "half of the duration in scaled time";
  h.Kill();
  rt.Step(0.25);
  EXPECT_FLOAT_EQ(o.localPosition().x, 75) << "killed where it was";
  EXPECT_FALSE(h.isPlaying());
}

TEST(Tween, StartedDuringAFrameCountsNoTimeFromBeforeIt) {
  Runtime rt;
  struct Starter : Component {
    TweenHandle h;
    void Start() override { h = MoveLocalX(object(), 100, 1); }
  };
  auto& s = rt.CreateObject("o").AddComponent<Starter>();
  rt.Step(0.5);  // Start runs here; the tween waits for the next frame
  EXPECT_EQ(s.object().localPosition().x, 0);
  rt.Step(0.5);
  // Had the starting frame counted, the clock would stand at 1 and x at 100.
  EXPECT_FLOAT_EQ(s.object().localPosition().x, 75);
}

TEST(Tween, MovesAnAnchoredPositionWithSnapping) {
  Runtime rt;
  auto& canvas = rt.CreateObject("Canvas").AddComponent<ui::Canvas>();
  auto& strip = rt.CreateObject("strip", &canvas.object()).AddComponent<ui::RectTransform>();
  strip.anchoredPosition = {0, 40};
  auto h = MoveAnchored(strip, {-201, 0}, 0.2f, true);
  rt.Step(0.1);
  // Half the duration eases to 0.75: x is -201 * 0.75, and y keeps a quarter of its 40.
  EXPECT_EQ(strip.anchoredPosition, (Vec2{-151, 10})) << "-150.75 and 10 rounded to whole pixels";
  EXPECT_EQ(strip.object().localPosition().x, -151) << "the scene transform follows";
  rt.Step(0.1);
  EXPECT_EQ(strip.anchoredPosition, (Vec2{-201, 0}));
  EXPECT_FALSE(h.isPlaying());
}

TEST(Tween, LocalXOfAUiElementMovesItsLayout) {
  Runtime rt;
  auto& canvas = rt.CreateObject("Canvas").AddComponent<ui::Canvas>();
  auto& widget = rt.CreateObject("timer", &canvas.object()).AddComponent<ui::RectTransform>();
  widget.anchoredPosition = {706.3f, 100};
  MoveLocalX(widget.object(), 540.2f, 0.2f);
  rt.RunFor(0.3);
  EXPECT_FLOAT_EQ(widget.anchoredPosition.x, 540.2f) << "centre anchors: local x is the anchored x";
  EXPECT_FLOAT_EQ(widget.anchoredPosition.y, 100);
  // 540 is the centre of the 1080-wide canvas, 540.2 the anchored x, and 50 the way from the pivot
  // to the left edge at the size the element has by default.
  EXPECT_FLOAT_EQ(widget.WorldRect().x, 540 + 540.2f - 50);
}
