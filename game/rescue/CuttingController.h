#pragma once
// A ring of rubbish caught around an animal: a finger moving over it cuts
// it, the two pieces fall away, and 1.5 s later the Take button shows and
// every rubbish object is hidden.

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Routine.h"

namespace kelvorn {

class TakeButtonActivation;

class CuttingController : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> rubbish;  // hidden once cut
  engine::Ref<engine::anim::Animator> leftPiece;          // "play": falls away
  engine::Ref<engine::anim::Animator> rightPiece;
  engine::Ref<engine::anim::Animator> mainTemplateanim;   // may be empty: the animal's "play"
  engine::Ref<TakeButtonActivation> tbActivation;         // may be empty: reveals nothing

 protected:
  void Update() override;

 private:
  engine::Routine HideRubbish();
};

}  // namespace kelvorn
