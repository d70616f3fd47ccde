/*
 * Turns a new touch on an object tagged "rubbish" into a one-second routine that closes that valve
 * and counts it.
 */
#include "game/rescue/MantaController.h"

#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ParticleEmitter.h"
#include "game/rescue/TouchRay.h"

namespace kelvorn {

void MantaController::Start() { boltAudio = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>()); }

void MantaController::Update() {
  auto touch = TouchRay::FirstTouch(runtime());
  if (!touch || touch->phase != engine::TouchPhase::Began) return;
  auto* hit = TouchRay::Hit(runtime(), touch->position);
  if (hit && hit->tag() == "rubbish") StartRoutine(StopParticle(engine::Ref<engine::SceneObject>(hit)));
}

engine::Routine MantaController::StopParticle(engine::Ref<engine::SceneObject> selection) {
  if (auto* animator = selection->GetComponent<engine::anim::Animator>()) animator->SetTrigger("play");
  // Switched off before the first wait, so a second tap during the routine cannot hit this box and
  // count the valve twice.
  if (auto* box = selection->GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
  co_await engine::WaitSeconds{0.5};
  if (boltAudio) boltAudio->Play();
  co_await engine::WaitSeconds{0.5};
  if (selection)
    if (auto* stream = selection->GetComponentInChildren<engine::ParticleEmitter>()) stream->Stop();
  // The count rises even when mantaAnim is empty, because the increment is evaluated first.
  // Equality makes it fire once: 2 does nothing, 3 triggers, 4 does nothing.
  if (++_counter == 3 && mantaAnim) mantaAnim->SetTrigger("play");
}

}  // namespace kelvorn
