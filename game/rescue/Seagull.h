#pragma once
// The seagull driven from the keyboard: bool parameters of its animation
// controller walk, turn, eat, take off, fly, glide and land it; the
// down-arrow key holds the camera still while it is down. Without key
// input only the clean-up of step 3 runs: "landing" and "takeoff" are
// cleared while the gull is landing, idle or taking off.
//
// Keys: W walk, A and D turn left and right, E eat, space take off (and,
// held while flying, land), F glide while held, down arrow stop the camera.

#include "engine/anim/Animator.h"

namespace kelvorn {

class Seagull : public engine::Component {
 public:
  engine::Ref<engine::anim::Animator> gull;      // from this object
  engine::Ref<engine::SceneObject> MainCamera;   // carries the CameraFollow

 protected:
  void Start() override;
  void Update() override;

 private:
  bool InState(std::initializer_list<const char*> names) const;
};

}  // namespace kelvorn
