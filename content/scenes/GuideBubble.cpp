#include "content/scenes/GuideBubble.h"

#include <initializer_list>
#include <memory>
#include <string_view>

#include "content/art/Art.h"
#include "content/scenes/UiKit.h"
#include "engine/anim/Animator.h"
#include "game/encounter/WhaleBubbleController.h"

namespace kelvorn::content {

using engine::anim::AnimationClip;
using engine::anim::ClipPtr;
using engine::anim::ControllerBuilder;

namespace {
// Whale and balloon places inside the bubble (bottom-left corner at the
// bubble's bottom-left). Out is a whale's width and a margin past the left
// edge, so nothing of it is drawn or can be tapped.
constexpr engine::Vec2 kWhaleSize{400, 320};
constexpr engine::Vec2 kWhaleIn{20, 0};
constexpr engine::Vec2 kWhaleOut{-kWhaleSize.x - 60, 0};
constexpr engine::Vec2 kBalloonAt{300, 330};
constexpr engine::Vec2 kBalloonSize{760, 340};
constexpr engine::Vec3 kOpen{1, 1, 1};
constexpr engine::Vec3 kClosed{0.05f, 0.05f, 1};

std::shared_ptr<AnimationClip> Clip(float length) { return std::make_shared<AnimationClip>(length); }

// Balloon motions with the whale held where it is, so that no chat ever moves
// a whale that is already in (or brings in one that is out).
ClipPtr Opening(engine::Vec2 whale) {
  auto c = Clip(0.3f);
  c->AnchoredPositionTrack("Whale", {{0, whale}})
      .ActiveTrack("Balloon", {{0, true}})
      .ScaleTrack("Balloon", {{0, kClosed}, {0.3f, kOpen}});
  return c;
}
ClipPtr Closing(engine::Vec2 whale) {
  auto c = Clip(0.3f);
  c->AnchoredPositionTrack("Whale", {{0, whale}})
      .ScaleTrack("Balloon", {{0, kOpen}, {0.3f, kClosed}})
      .ActiveTrack("Balloon", {{0.3f, false}});
  return c;
}
ClipPtr Closed(engine::Vec2 whale) {
  auto c = Clip(0.01f);
  c->AnchoredPositionTrack("Whale", {{0, whale}})
      .ScaleTrack("Balloon", {{0, kClosed}})
      .ActiveTrack("Balloon", {{0, false}});
  return c;
}
ClipPtr SlideIn() {
  auto c = Clip(0.6f);
  c->AnchoredPositionTrack("Whale", {{0, kWhaleOut}, {0.35f, kWhaleIn}})
      .ActiveTrack("Balloon", {{0, true}})
      .ScaleTrack("Balloon", {{0, kClosed}, {0.3f, kClosed}, {0.6f, kOpen}});
  return c;
}

}  // namespace

// Two families of states, whale out and whale in. Only "show_bubble_and_chat"
// from a whale-out state slides the whale in; "hide_immediate" takes it out
// from anywhere. Chats move the balloon alone.
engine::anim::ControllerPtr GuideBubbleController() {
  const std::string_view showChat = WhaleBubbleController::ShowChatTriggerKey;
  const std::string_view hideChat = WhaleBubbleController::HideChatTriggerKey;
  const std::string_view hideNow = WhaleBubbleController::HideImmediateTriggerKey;
  const std::string_view showBoth = WhaleBubbleController::ShowBubbleAndChatTriggerKey;
  const std::string_view hideChatNow = WhaleBubbleController::HideChatImmediateKey;

  ControllerBuilder b;
  for (auto t : {showChat, hideChat, hideNow, showBoth, hideChatNow}) b.Trigger(std::string(t));
  b.State("Hidden", Closed(kWhaleOut)).Default();
  b.State("OutChatOpen", Opening(kWhaleOut));
  b.State("OutChatClosing", Closing(kWhaleOut));
  b.State("OutChatClosed", Closed(kWhaleOut));
  b.State("BubbleAndChat", SlideIn());
  b.State("ChatOpen", Opening(kWhaleIn));
  b.State("ChatClosing", Closing(kWhaleIn));
  b.State("ChatClosed", Closed(kWhaleIn));

  b.AnyState("Hidden").When(std::string(hideNow)).CanTransitionToSelf();
  for (const char* s : {"Hidden", "OutChatOpen", "OutChatClosing", "OutChatClosed"}) {
    b.Transition(s, "BubbleAndChat").When(std::string(showBoth));
    b.Transition(s, "OutChatOpen").When(std::string(showChat));
  }
  // A balloon that the whale's removal already hid stays hidden when its
  // pending close arrives.
  for (const char* s : {"OutChatOpen", "OutChatClosing", "OutChatClosed"}) {
    b.Transition(s, "OutChatClosing").When(std::string(hideChat));
    b.Transition(s, "OutChatClosed").When(std::string(hideChatNow));
  }
  b.Transition("Hidden", "Hidden").When(std::string(hideChat));
  b.Transition("Hidden", "Hidden").When(std::string(hideChatNow));
  for (const char* s : {"BubbleAndChat", "ChatOpen", "ChatClosing", "ChatClosed"}) {
    b.Transition(s, "ChatOpen").When(std::string(showBoth));
    b.Transition(s, "ChatOpen").When(std::string(showChat));
    b.Transition(s, "ChatClosing").When(std::string(hideChat));
    b.Transition(s, "ChatClosed").When(std::string(hideChatNow));
  }
  return b.Build();
}

WhaleBubbleController& MakeGuideBubble(engine::Runtime& rt, engine::SceneObject& page) {
  static const auto controller = GuideBubbleController();
  // Along the bottom of the screen, under whatever the page shows above.
  auto& bubble = Node(rt, "GuideBubble", page, {0, 0}, {0, 30}, {1080, kBalloonAt.y + kBalloonSize.y}, {0, 0});
  auto& whale = Node(rt, "Whale", bubble, {0, 0}, kWhaleOut, kWhaleSize, {0, 0});
  AddImage(whale, Palette::White, Sprite("BubbleWhale"), true).preserveAspect = true;
  auto& button = whale.AddComponent<engine::ui::Button>();
  auto& balloon = Node(rt, "Balloon", bubble, {0, 0}, kBalloonAt, kBalloonSize, {0, 0});
  AddImage(balloon, Palette::White, Sprite("ChatBalloon"));
  auto& text = Fill(rt, "ChatText", balloon, 50, 80, 40, 30);
  auto& localizer = AddTerm(text, "", 34, Palette::Ink);
  balloon.SetActive(false);
  auto& animator = bubble.AddComponent<engine::anim::Animator>();
  animator.controller = controller;
  auto& c = bubble.AddComponent<WhaleBubbleController>();
  c.bubbleButton = &button;
  c.localize = &localizer;
  return c;
}

}  // namespace kelvorn::content
