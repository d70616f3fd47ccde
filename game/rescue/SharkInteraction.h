#pragma once
// The shark caught in floating rubbish: every tap on the shark itself makes
// it shake and the rubbish island drift off. The template reveals the Take
// button from the shark's rescued animation.

#include "engine/anim/Animator.h"

namespace kelvorn {

class SharkInteraction : public engine::Component {
 public:
  engine::Ref<engine::anim::Animator> sharkAnimator;
  engine::Ref<engine::anim::Animator> islandAnimator;

 protected:
  void Update() override;
};

}  // namespace kelvorn
