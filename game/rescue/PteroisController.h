#pragma once
// The lionfish's rubbish: each tapped piece is removed; the sixth reveals
// the Take button.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kelvorn {

class TakeButtonActivation;

class PteroisController : public engine::Component {
 public:
  int counter = 0;
  engine::Ref<TakeButtonActivation> takeButtonActivation;  // from this object

  void PteroisInteraction();  // counts one removed piece

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace kelvorn
