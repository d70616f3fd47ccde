#pragma once
// Entry points for animation events of template parts.

#include "engine/physics/ParticleEmitter.h"

namespace kelvorn {

class PlayAnim : public engine::Component {
 public:
  PlayAnim();

  engine::Ref<engine::ParticleEmitter> particle;  // may be empty

  void PlayAnimation();   // "play" on this object's animation controller
  void StopParticle();
  void DeactiveRubbish(); // hides this object
};

}  // namespace kelvorn
