#pragma once
// Closing the manta's pipes by tapping their valves (tag "rubbish"): the
// valve turns, a bolt sound plays, its stream stops; at the third valve the
// manta's animation starts. Each valve counts once: its collider goes off.

#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"

namespace kelvorn {

class MantaController : public engine::Component {
 public:
  engine::Ref<engine::anim::Animator> mantaAnim;  // "play" after the third valve
  engine::Ref<engine::AudioSource> boltAudio;     // from this object

  int counter() const { return _counter; }

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Routine StopParticle(engine::Ref<engine::SceneObject> selection);
  std::int32_t _counter = 0;
};

}  // namespace kelvorn
