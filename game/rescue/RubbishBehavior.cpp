/*
 * Start collects the object's own components, replacing whatever was assigned, and
 * RubbishIneraction then uses them. Each is optional: a missing one skips just its own step.
 */
#include "game/rescue/RubbishBehavior.h"

#include "engine/core/SceneObject.h"

namespace kelvorn {

void RubbishBehavior::Start() {
  audio = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
  animator = engine::Ref<engine::anim::Animator>(GetComponent<engine::anim::Animator>());
  collider = engine::Ref<engine::BoxCollider>(GetComponent<engine::BoxCollider>());
}

void RubbishBehavior::RubbishIneraction() {
  if (audio) audio->Play();
  if (animator) animator->SetTrigger("play");
  if (collider) collider->SetEnabled(false);
}

}  // namespace kelvorn
