#pragma once
// The fangtooth: three pieces of rubbish tapped away start its rescued
// animation (which reveals Take from the template).

#include <cstdint>

#include "engine/anim/Animator.h"

namespace kelvorn {

class AnoplogasterController : public engine::Component {
 public:
  static constexpr std::int32_t Threshold = 3;

  std::int32_t counter = 0;
  engine::Ref<engine::anim::Animator> anoplogasterAnim;  // from this object

  void AnoplogasterInteraction();  // counts one removed piece

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace kelvorn
