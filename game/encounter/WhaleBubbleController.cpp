#include "game/encounter/WhaleBubbleController.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace kelvorn {

// Registered at construction: a screen may open a chat while this object is
// still waking, and the delayed close must find its method.
WhaleBubbleController::WhaleBubbleController() { RegisterMethod("HideChat", [this] { HideChat(); }); }

void WhaleBubbleController::Awake() {}

void WhaleBubbleController::Start() {
  // Before the first frame: the animator and the resting position. The flags
  // start clear with the component; clearing them here again would forget a
  // chat a screen opened while becoming active in this same frame.
  _animator = engine::Ref<engine::anim::Animator>(GetComponent<engine::anim::Animator>());
  if (auto* rect = GetComponent<engine::ui::RectTransform>()) _startAnchoredPosition = rect->anchoredPosition;
}

void WhaleBubbleController::OnEnable() {
  if (bubbleButton) _clickToken = bubbleButton->onClick.AddListener([this] { BubbleOnClick(); });
}

void WhaleBubbleController::OnDisable() {
  if (bubbleButton && _clickToken) bubbleButton->onClick.RemoveListener(_clickToken);
  _clickToken = 0;
}

bool WhaleBubbleController::OpenChat(const std::optional<std::string>& term, float hideAfterSec, int trigger) {
  if (_isChatShowing) return false;
  CancelInvoke();
  ResetAllTriggers();
  _isChatShowing = true;
  if (term && localize) localize->SetTerm(*term);
  Fire(trigger);
  if (hideAfterSec != 0) Invoke("HideChat", hideAfterSec);
  return true;
}

void WhaleBubbleController::ShowChat(std::optional<std::string> localizeTerm, float hideAfterSec) {
  OpenChat(localizeTerm, hideAfterSec, ShowChatAnimatorHash);
}

void WhaleBubbleController::ShowBubbleAndChat(std::optional<std::string> localizeTerm, float hideChatAfterSec) {
  if (OpenChat(localizeTerm, hideChatAfterSec, ShowBubbleAndChatAnimatorHash)) _isBubbleShowing = true;
}

void WhaleBubbleController::HideChat() {
  if (!_isChatShowing) return;
  ResetAllTriggers();
  Fire(HideChatAnimatorHash);
  _isChatShowing = false;
}

void WhaleBubbleController::HideChatImmediate() {
  ResetAllTriggers();
  Fire(HideChatImmediateAnimatorHash);
  _isChatShowing = false;
}

void WhaleBubbleController::HideBubbleImmediate() {
  if (!_isBubbleShowing) return;
  ResetAllTriggers();
  Fire(HideImmediateAnimatorHash);
  _isBubbleShowing = false;
}

void WhaleBubbleController::HideBubbleOnUI() {
  if (auto* rect = GetComponent<engine::ui::RectTransform>()) rect->anchoredPosition = OffScreenPosition;
}

void WhaleBubbleController::ShowBubbleOnUI() {
  if (auto* rect = GetComponent<engine::ui::RectTransform>()) rect->anchoredPosition = _startAnchoredPosition;
}

void WhaleBubbleController::BubbleOnClick() { ShowChat(std::nullopt, 3.4f); }

void WhaleBubbleController::ResetAllTriggers() {
  auto* animator = _animator ? _animator.get() : GetComponent<engine::anim::Animator>();
  if (!animator) return;
  for (const auto& p : animator->parameters())
    if (p.type == engine::anim::ParameterType::Trigger) animator->ResetTrigger(p.nameHash);
}

void WhaleBubbleController::Fire(int trigger) {
  auto* animator = _animator ? _animator.get() : GetComponent<engine::anim::Animator>();
  if (animator) animator->SetTrigger(trigger);
}

}  // namespace kelvorn
