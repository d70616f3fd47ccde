#pragma once
// One piece of rubbish: its sound, its removal animation and its hit area.

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"

namespace kelvorn {

class RubbishBehavior : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> audio;
  engine::Ref<engine::anim::Animator> animator;
  engine::Ref<engine::BoxCollider> collider;

  // Sound, "play", and the hit area off, so each piece counts once.
  void RubbishIneraction();

 protected:
  void Start() override;
};

}  // namespace kelvorn
