#pragma once
// The killer whale's rubbish: each tapped piece goes at once; the second
// one reveals the Take button.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kelvorn {

class TakeButtonActivation;

class OrcaInteractionV2 : public engine::Component {
 public:
  int counter = 0;
  engine::Ref<TakeButtonActivation> takeButtonActivation;  // from this object

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace kelvorn
