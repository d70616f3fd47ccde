/*
 * Registers its methods by name so that animation events can trigger the animator, stop the
 * emitter or deactivate the object.
 */
#include "game/rescue/PlayAnim.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"

namespace kelvorn {

PlayAnim::PlayAnim() {
  RegisterMethod("PlayAnimation", [this] { PlayAnimation(); });
  RegisterMethod("StopParticle", [this] { StopParticle(); });
  RegisterMethod("DeactiveRubbish", [this] { DeactiveRubbish(); });
}

void PlayAnim::PlayAnimation() {
  // Looked up on each call, so this does not depend on Start having run.
  if (auto* animator = GetComponent<engine::anim::Animator>()) animator->SetTrigger("play");
}

void PlayAnim::StopParticle() {
  if (particle) particle->Stop();
}

void PlayAnim::DeactiveRubbish() { object().SetActive(false); }

}  // namespace kelvorn
