#pragma once
// The end of the game, on the end whale's template: it marks the score
// screen as the one to come back to, lets the closing animation play, fades
// the background and opens the score screen, 14.9 s after it starts.

#include "engine/anim/Animator.h"

namespace kelvorn {

class EndAnimController : public engine::Component {
 public:
  static constexpr double kClosingSeconds = 12;
  static constexpr double kFadeSeconds = 2.9;

  engine::Ref<engine::anim::Animator> fadeBackground;  // "play" fades the background out

 protected:
  void Start() override;

 private:
  engine::Routine EndAction();
};

}  // namespace kelvorn
