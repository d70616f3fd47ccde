/*
 * Looks up the button on every enable, then triggers its animator when the rescue code or an
 * animation event asks. The lookup must have finished before ActivatingTakeButton can work.
 */
#include "game/rescue/TakeButtonActivation.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/qr/ArSupportChecker.h"

namespace kelvorn {

// Registered at construction so animation events find it from the first frame.
TakeButtonActivation::TakeButtonActivation() {
  RegisterMethod("ActivatingTakeButton", [this] { ActivatingTakeButton(); });
}

void TakeButtonActivation::Awake() {}

void TakeButtonActivation::OnEnable() {
  auto* checker = ArSupportChecker::Instance();
  if (!checker) return;
  // The answer arrives through a callback, so takeBTN keeps its former value until it runs.
  StartRoutine(checker->IsArSupported([this](bool isSupported) {
    takeBTN = engine::Ref<engine::SceneObject>(runtime().FindWithTag(isSupported ? "take_ar" : "take_2d"));
  }));
}

void TakeButtonActivation::ActivatingTakeButton() {
  if (isIdle) return;
  // Empty when the lookup has not answered yet or found no object with the tag.
  if (!takeBTN) {
    engine::LogError("takeBTN is not set.");
    return;
  }
  if (auto* animator = takeBTN->GetComponent<engine::anim::Animator>()) animator->SetTrigger("play");
}

}  // namespace kelvorn
