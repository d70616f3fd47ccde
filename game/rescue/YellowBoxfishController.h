#pragma once
// The yellow boxfish: each leaking piece tapped away stops its spill; the
// third starts the fish's rescued animation (which reveals Take from the
// template).

#include <cstdint>

#include "engine/anim/Animator.h"

namespace kelvorn {

class YellowBoxfishController : public engine::Component {
 public:
  static constexpr std::int32_t Threshold = 3;

  std::int32_t counter = 0;
  engine::Ref<engine::anim::Animator> yellowBoxfishAnimator;

  void Counter();  // counts one removed piece

 protected:
  void Update() override;
};

}  // namespace kelvorn
