#pragma once
// The seal caught in a net of two halves: a finger moving over either half
// drops it, and the seal is free from that first half on (its rescued
// animation and the Take button 1.5 s later, the whole net gone 5 s after).
// The seal's calls are animation events of its own animations.

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Routine.h"

namespace kelvorn {

class TakeButtonActivation;

class SealInteraction : public engine::Component {
 public:
  SealInteraction();

  engine::Ref<engine::SceneObject> net;             // hidden at the end
  engine::Ref<engine::anim::Animator> netAnim;      // "playLeft", "playRight"
  engine::Ref<engine::anim::Animator> sealAnim;     // "play": rescued
  engine::Ref<TakeButtonActivation> takeBTNactivation;
  engine::Ref<engine::AudioSource> audio;           // the seal's voice
  engine::AudioClipPtr helpVoice;
  engine::AudioClipPtr savedVoice;

  void SealScreamHelp();  // animation event
  void SealHappyVoice();  // animation event

 protected:
  void Update() override;

 private:
  engine::Routine HideRubbish(engine::Ref<engine::SceneObject> s);
  void Say(const engine::AudioClipPtr& clip);
};

}  // namespace kelvorn
