#pragma once
// The octopus: eighteen pieces of rubbish tapped away start its rescued
// animation (which reveals Take from the template).

#include <cstdint>

#include "engine/anim/Animator.h"

namespace kelvorn {

class OctopusInteractionController : public engine::Component {
 public:
  static constexpr std::int32_t Threshold = 18;

  std::int32_t counter = 0;
  engine::Ref<engine::anim::Animator> octopusAnim;

 protected:
  void Update() override;
};

}  // namespace kelvorn
