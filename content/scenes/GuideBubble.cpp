#include "content/scenes/GuideBubble.h"

#include "content/art/Art.h"
#include "content/scenes/UiKit.h"
#include "engine/anim/Animator.h"
#include "game/encounter/WhaleBubbleController.h"

namespace kelvorn::content {

using engine::anim::AnimationClip;
using engine::anim::ControllerBuilder;

namespace {
constexpr engine::Vec2 kWhaleIn{170, 0};
constexpr engine::Vec2 kWhaleOut{-260, 0};
constexpr engine::Vec3 kOpen{1, 1, 1};
constexpr engine::Vec3 kClosed{0.05f, 0.05f, 1};
}  // namespace

engine::anim::ControllerPtr GuideBubbleController() {
  auto hidden = std::make_shared<AnimationClip>(0.01f);
  hidden->AnchoredPositionTrack("Whale", {{0, kWhaleOut}})
      .ScaleTrack("Balloon", {{0, kClosed}})
      .ActiveTrack("Balloon", {{0, false}});
  auto bubbleAndChat = std::make_shared<AnimationClip>(0.6f);
  bubbleAndChat->AnchoredPositionTrack("Whale", {{0, kWhaleOut}, {0.35f, kWhaleIn}})
      .ActiveTrack("Balloon", {{0, true}})
      .ScaleTrack("Balloon", {{0, kClosed}, {0.3f, kClosed}, {0.6f, kOpen}});
  auto showChat = std::make_shared<AnimationClip>(0.3f);
  showChat->ActiveTrack("Balloon", {{0, true}}).ScaleTrack("Balloon", {{0, kClosed}, {0.3f, kOpen}});
  auto hideChat = std::make_shared<AnimationClip>(0.3f);
  hideChat->ScaleTrack("Balloon", {{0, kOpen}, {0.3f, kClosed}}).ActiveTrack("Balloon", {{0.3f, false}});
  auto hideChatNow = std::make_shared<AnimationClip>(0.01f);
  hideChatNow->ScaleTrack("Balloon", {{0, kClosed}}).ActiveTrack("Balloon", {{0, false}});

  ControllerBuilder b;
  for (const auto* t : {&WhaleBubbleController::ShowChatTriggerKey, &WhaleBubbleController::HideChatTriggerKey,
                        &WhaleBubbleController::HideImmediateTriggerKey,
                        &WhaleBubbleController::ShowBubbleAndChatTriggerKey,
                        &WhaleBubbleController::HideChatImmediateKey})
    b.Trigger(*t);
  b.State("Hidden", hidden).Default();
  b.State("BubbleAndChat", bubbleAndChat);
  b.State("ChatOpen", showChat);
  b.State("ChatClosing", hideChat);
  b.State("ChatClosed", hideChatNow);
  b.AnyState("BubbleAndChat").When(WhaleBubbleController::ShowBubbleAndChatTriggerKey).CanTransitionToSelf();
  b.AnyState("ChatOpen").When(WhaleBubbleController::ShowChatTriggerKey).CanTransitionToSelf();
  b.AnyState("ChatClosing").When(WhaleBubbleController::HideChatTriggerKey).CanTransitionToSelf();
  b.AnyState("ChatClosed").When(WhaleBubbleController::HideChatImmediateKey).CanTransitionToSelf();
  b.AnyState("Hidden").When(WhaleBubbleController::HideImmediateTriggerKey).CanTransitionToSelf();
  return b.Build();
}

WhaleBubbleController& MakeGuideBubble(engine::Runtime& rt, engine::SceneObject& page) {
  static const auto controller = GuideBubbleController();
  auto& bubble = Node(rt, "GuideBubble", page, {0, 0}, {0, 250}, {1080, 620}, {0, 0});
  auto& whale = Node(rt, "Whale", bubble, {0, 0}, kWhaleOut, {400, 320}, {0, 0});
  AddImage(whale, Palette::White, Sprite("BubbleWhale"), true).preserveAspect = true;
  auto& button = whale.AddComponent<engine::ui::Button>();
  auto& balloon = Node(rt, "Balloon", bubble, {0, 0}, {300, 250}, {760, 340}, {0, 0});
  AddImage(balloon, Palette::White, Sprite("ChatBalloon"));
  auto& text = Fill(rt, "ChatText", balloon, 50, 80, 40, 30);
  auto& localizer = AddTerm(text, "", 34, Palette::Ink);
  auto& animator = bubble.AddComponent<engine::anim::Animator>();
  animator.controller = controller;
  auto& c = bubble.AddComponent<WhaleBubbleController>();
  c.bubbleButton = &button;
  c.localize = &localizer;
  return c;
}

}  // namespace kelvorn::content
