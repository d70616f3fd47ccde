#pragma once
// The guide whale with its speech balloon. The animation controller on the
// same object does all the motion; this component picks the trigger and keeps
// two flags of what is on screen.

#include <optional>
#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/ui/Button.h"
#include "platform/l10n/Localizer.h"

namespace kelvorn {

class WhaleBubbleController : public engine::Component {
 public:
  /* AUTHORED */
  engine::Ref<engine::ui::Button> bubbleButton;
  engine::Ref<platform::l10n::Localizer> localize;

  // Constants, not strings built at start-up: the hashes below are made from
  // them, and no order of static initialisation can leave them empty.
  static constexpr std::string_view ShowChatTriggerKey = "show_chat";
  static constexpr std::string_view HideChatTriggerKey = "hide_chat";
  static constexpr std::string_view HideImmediateTriggerKey = "hide_immediate";
  static constexpr std::string_view ShowBubbleAndChatTriggerKey = "show_bubble_and_chat";
  static constexpr std::string_view HideChatImmediateKey = "hide_chat_immediate";
  static constexpr int ShowChatAnimatorHash = engine::anim::StringToHash(ShowChatTriggerKey);
  static constexpr int HideChatAnimatorHash = engine::anim::StringToHash(HideChatTriggerKey);
  static constexpr int HideImmediateAnimatorHash = engine::anim::StringToHash(HideImmediateTriggerKey);
  static constexpr int ShowBubbleAndChatAnimatorHash = engine::anim::StringToHash(ShowBubbleAndChatTriggerKey);
  static constexpr int HideChatImmediateAnimatorHash = engine::anim::StringToHash(HideChatImmediateKey);
  static constexpr engine::Vec2 OffScreenPosition{-5000, -5000};

  WhaleBubbleController();

  /* OPERATIONS */
  void ShowChat(std::optional<std::string> localizeTerm, float hideAfterSec);
  void ShowBubbleAndChat(std::optional<std::string> localizeTerm, float hideChatAfterSec);
  void HideChat();
  void HideChatImmediate();
  void HideBubbleImmediate();
  void HideBubbleOnUI();
  void ShowBubbleOnUI();

  /* STATE, for tests and dumps */
  bool isChatShowing() const { return _isChatShowing; }
  bool isBubbleShowing() const { return _isBubbleShowing; }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void BubbleOnClick();
  void ResetAllTriggers();
  bool OpenChat(const std::optional<std::string>& term, float hideAfterSec, int trigger);
  void Fire(int trigger);

  engine::Ref<engine::anim::Animator> _animator;
  bool _isChatShowing = false;
  bool _isBubbleShowing = false;
  engine::Vec2 _startAnchoredPosition{};
  engine::ListenerToken _clickToken = 0;
};

}  // namespace kelvorn
