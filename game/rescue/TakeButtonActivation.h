#pragma once
// On every animal template: reveals the encounter screen's Take button (its
// "play" animation) when the rescue is done. The button is looked up each
// time this becomes active: the AR one or the 2D one.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kelvorn {

class TakeButtonActivation : public engine::Component {
 public:
  TakeButtonActivation();

  bool isIdle = false;                     // never reveals
  engine::Ref<engine::SceneObject> takeBTN;

  void ActivatingTakeButton();

 protected:
  void Awake() override;
  void OnEnable() override;
};

}  // namespace kelvorn
