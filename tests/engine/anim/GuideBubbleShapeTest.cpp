// A controller shaped like the game's guide bubble: five triggers, a whale
// that slides in and out (anchored position) and a balloon that opens and
// closes (scale and active flag). Fired the way the bubble component fires:
// every pending trigger reset through the parameter list, then one trigger
// set by its identifier.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Runtime.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace engine;
using namespace engine::anim;
using anim_test::AnimatorOf;
using anim_test::Frames;
using anim_test::MakeAnimated;

namespace {

constexpr double kFrame = 1.0 / 64;
constexpr Vec2 kOff{-600, 0};
constexpr Vec2 kIn{0, 0};

ClipPtr Pose(Vec2 whale, bool balloonOpen) {
  auto c = std::make_shared<AnimationClip>(0);
  c->AnchoredPositionTrack("Whale", {{0, whale}});
  c->ScaleTrack("Balloon", {{0, balloonOpen ? Vec3::One() : Vec3::Zero()}});
  c->ActiveTrack("Balloon", {{0, balloonOpen}});
  return c;
}

ClipPtr BubbleIn() {  // the whale slides in, then the balloon opens
  auto c = std::make_shared<AnimationClip>(0.5f);
  c->AnchoredPositionTrack("Whale", {{0, kOff}, {0.25f, kIn}});
  c->ActiveTrack("Balloon", {{0, false}, {0.25f, true}});
  c->ScaleTrack("Balloon", {{0.25f, Vec3::Zero()}, {0.5f, Vec3::One()}});
  return c;
}

ClipPtr ChatOpening() {
  auto c = std::make_shared<AnimationClip>(0.25f);
  c->AnchoredPositionTrack("Whale", {{0, kIn}});
  c->ActiveTrack("Balloon", {{0, true}});
  c->ScaleTrack("Balloon", {{0, Vec3::Zero()}, {0.25f, Vec3::One()}});
  return c;
}

ClipPtr ChatClosing() {
  auto c = std::make_shared<AnimationClip>(0.25f);
  c->ScaleTrack("Balloon", {{0, Vec3::One()}, {0.25f, Vec3::Zero()}});
  c->ActiveTrack("Balloon", {{0.25f, false}});
  return c;
}

ControllerPtr GuideBubble() {
  ControllerBuilder b;
  b.Trigger("show_chat").Trigger("hide_chat").Trigger("hide_immediate");
  b.Trigger("show_bubble_and_chat").Trigger("hide_chat_immediate");
  b.State("Hidden", Pose(kOff, false)).Default();
  b.State("BubbleIn", BubbleIn());
  b.State("ChatOpening", ChatOpening());
  b.State("ChatOpen", Pose(kIn, true));
  b.State("ChatClosing", ChatClosing());
  b.State("WhaleOnly", Pose(kIn, false));

  b.Transition("Hidden", "BubbleIn").When("show_bubble_and_chat");
  b.Transition("BubbleIn", "ChatOpen").ExitTime(1);
  b.Transition("WhaleOnly", "ChatOpening").When("show_chat");
  b.Transition("WhaleOnly", "ChatOpening").When("show_bubble_and_chat");
  b.Transition("ChatOpening", "ChatOpen").ExitTime(1);
  b.Transition("ChatOpen", "ChatClosing").When("hide_chat");
  b.Transition("ChatOpening", "ChatClosing").When("hide_chat");
  b.Transition("ChatClosing", "WhaleOnly").ExitTime(1);
  for (const char* open : {"BubbleIn", "ChatOpening", "ChatOpen", "ChatClosing"})
    b.Transition(open, "WhaleOnly").When("hide_chat_immediate");
  b.AnyState("Hidden").When("hide_immediate");
  return b.Build();
}

struct GuideBubbleShape : ::testing::Test {
  Runtime rt;
  SceneObject* bubble = nullptr;
  Animator* animator = nullptr;
  ui::RectTransform* whale = nullptr;
  SceneObject* balloon = nullptr;

  void SetUp() override {
    bubble = &MakeAnimated(rt, GuideBubble(), "WhaleBubble", [](Runtime& r, SceneObject& root) {
      root.AddComponent<ui::RectTransform>();
      r.CreateObject("Whale", &root).AddComponent<ui::RectTransform>();
      auto& b = r.CreateObject("Balloon", &root);
      r.CreateObject("Text", &b).AddComponent<ui::RectTransform>();
    });
    animator = &AnimatorOf(*bubble);
    whale = bubble->FindChild("Whale")->GetComponent<ui::RectTransform>();
    balloon = bubble->FindChild("Balloon");
  }

  void Fire(const char* trigger) {
    for (const auto& p : animator->parameters())
      if (p.type == ParameterType::Trigger) animator->ResetTrigger(p.nameHash);
    animator->SetTrigger(Animator::StringToHash(trigger));
  }

  void ExpectShown(Vec2 whalePosition, bool balloonOpen) {
    EXPECT_EQ(whale->anchoredPosition, whalePosition);
    EXPECT_EQ(balloon->activeSelf(), balloonOpen);
    if (balloonOpen) {
      EXPECT_EQ(balloon->localScale(), Vec3::One());
    }
  }
};

}  // namespace

TEST_F(GuideBubbleShape, WhaleAndBalloonFollowTheFiveTriggers) {
  ExpectShown(kOff, false);  // the default state's pose, before any frame
  rt.Step(kFrame);
  EXPECT_EQ(animator->GetCurrentStateName(), "Hidden");

  Fire("show_bubble_and_chat");
  Frames(rt, 9, kFrame);  // 0.125 s into the slide
  EXPECT_EQ(animator->GetCurrentStateName(), "BubbleIn");
  EXPECT_EQ(whale->anchoredPosition, (Vec2{-300, 0}));
  EXPECT_FALSE(balloon->activeSelf());
  Frames(rt, 24, kFrame);  // 0.5 s
  EXPECT_EQ(animator->GetCurrentStateName(), "ChatOpen");
  ExpectShown(kIn, true);

  Fire("hide_chat");
  Frames(rt, 9, kFrame);
  EXPECT_EQ(animator->GetCurrentStateName(), "ChatClosing");
  EXPECT_TRUE(balloon->activeSelf());
  EXPECT_FLOAT_EQ(balloon->localScale().x, 0.5f);
  Frames(rt, 8, kFrame);
  EXPECT_EQ(animator->GetCurrentStateName(), "WhaleOnly");
  ExpectShown(kIn, false);

  Fire("show_chat");
  Frames(rt, 17, kFrame);
  EXPECT_EQ(animator->GetCurrentStateName(), "ChatOpen");
  ExpectShown(kIn, true);

  Fire("hide_chat_immediate");
  rt.Step(kFrame);
  EXPECT_EQ(animator->GetCurrentStateName(), "WhaleOnly");
  ExpectShown(kIn, false);

  Fire("show_bubble_and_chat");  // the whale is already in: only the chat opens
  Frames(rt, 17, kFrame);
  EXPECT_EQ(animator->GetCurrentStateName(), "ChatOpen");
  ExpectShown(kIn, true);

  Fire("hide_immediate");
  rt.Step(kFrame);
  EXPECT_EQ(animator->GetCurrentStateName(), "Hidden");
  ExpectShown(kOff, false);
}

TEST_F(GuideBubbleShape, AHideImmediateInterruptsTheSlideAndAStaleTriggerIsClearedByTheNextFire) {
  Fire("show_bubble_and_chat");
  Frames(rt, 20, kFrame);  // mid-way: the balloon has just opened
  ASSERT_TRUE(balloon->activeSelf());
  Fire("hide_immediate");
  rt.Step(kFrame);
  ExpectShown(kOff, false);

  // closing the chat while hidden has no transition: the trigger waits ...
  Fire("hide_chat_immediate");
  Frames(rt, 10, kFrame);
  EXPECT_EQ(animator->GetCurrentStateName(), "Hidden");
  EXPECT_TRUE(animator->GetTrigger("hide_chat_immediate"));
  // ... and the next fire resets it, so the new chat is not closed at once
  Fire("show_bubble_and_chat");
  Frames(rt, 40, kFrame);
  EXPECT_EQ(animator->GetCurrentStateName(), "ChatOpen");
  ExpectShown(kIn, true);
}
