/*
 * A moving first touch starts HideRubbish for whatever object it hits, with no tag check; the
 * object's name then decides what happens. A net half plays its drop, frees the seal and reveals
 * the button before the net is hidden. The voice events are separate and share one audio source
 * through Say.
 */
#include "game/rescue/SealInteraction.h"

#include "engine/core/Runtime.h"
#include "game/rescue/TakeButtonActivation.h"
#include "game/rescue/TouchRay.h"

namespace kelvorn {

// Registered at construction so the seal's animations find them from the
// first frame.
SealInteraction::SealInteraction() {
  RegisterMethod("SealScreamHelp", [this] { SealScreamHelp(); });
  RegisterMethod("SealHappyVoice", [this] { SealHappyVoice(); });
}

void SealInteraction::Update() {
  auto touch = TouchRay::FirstTouch(runtime());
  if (!touch || touch->phase != engine::TouchPhase::Moved) return;
  if (auto* hit = TouchRay::Hit(runtime(), touch->position))
    StartRoutine(HideRubbish(engine::Ref<engine::SceneObject>(hit)));
}

// The Ref is taken by value, so the coroutine keeps its own copy across the waits.
engine::Routine SealInteraction::HideRubbish(engine::Ref<engine::SceneObject> s) {
  const std::string& name = s->name();
  // Matches part of the name, case-sensitively, with the left half tested first: "leftNet_2" gives
  // "playLeft", "leftnet" gives null. The net objects' names must keep these parts.
  const char* half = name.find("leftNet") != std::string::npos    ? "playLeft"
                     : name.find("rightNet") != std::string::npos ? "playRight"
                                                                  : nullptr;
  if (half) {
    if (netAnim) netAnim->SetTrigger(half);
    co_await engine::WaitSeconds{1.5};
    if (sealAnim) sealAnim->SetTrigger("play");
    if (takeBTNactivation) takeBTNactivation->ActivatingTakeButton();
  }
  // Anything else touched (the seal itself) only clears the net away later.
  co_await engine::WaitSeconds{5};
  // Reached 6.5 s after touching a net half (1.5 + 5), or 5 s after touching anything else.
  if (net) net->SetActive(false);
}

void SealInteraction::SealScreamHelp() { Say(helpVoice); }
void SealInteraction::SealHappyVoice() { Say(savedVoice); }

void SealInteraction::Say(const engine::AudioClipPtr& clip) {
  if (!audio) return;
  audio->clip = clip;
  audio->Play();
}

}  // namespace kelvorn
