/*
 * Offers two named animation events that play through one audio source.
 */
#include "game/rescue/PlayVoice.h"

#include "engine/core/SceneObject.h"

namespace kelvorn {

PlayVoice::PlayVoice() {
  RegisterMethod("PlayAudio", [this] { PlayAudio(); });
  RegisterMethod("ChangeClip", [this] { ChangeClip(); });
}

void PlayVoice::Awake() {
  // A source assigned beforehand wins over the object's own.
  if (!audio) audio = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
}

void PlayVoice::PlayAudio() {
  if (audio) audio->Play();
}

void PlayVoice::ChangeClip() {
  if (!audio) return;
  // The clip stays assigned, so later PlayAudio calls play it too.
  audio->clip = otherclip;
  audio->Play();
}

}  // namespace kelvorn
