#pragma once
// The crab stuck under rubbish: every piece tapped away hides the hint and
// sets the crab's rescued animation off (which reveals Take from the
// template).

#include "engine/anim/Animator.h"

namespace kelvorn {

class CrabController : public engine::Component {
 public:
  engine::Ref<engine::anim::Animator> crabAnimator;
  engine::Ref<engine::SceneObject> tempObj;  // hidden at the first tap

  void CrabInteraction();

 protected:
  void Update() override;
};

}  // namespace kelvorn
