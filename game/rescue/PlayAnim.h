#pragma once
// Entry points for animation events of template parts.

#include "engine/physics/ParticleEmitter.h"

namespace kelvorn {

class PlayAnim : public engine::Component {
 public:
  engine::Ref<engine::ParticleEmitter> particle;  // may be empty

  void PlayAnimation();   // "play" on this object's animation controller
  void StopParticle();
  void DeactiveRubbish(); // hides this object

 protected:
  void Awake() override;
};

}  // namespace kelvorn
