#pragma once
// An animal's voice as animation events: play the source's clip, or switch
// it to the other clip for good and play that.

#include "engine/audio/AudioSource.h"

namespace kelvorn {

class PlayVoice : public engine::Component {
 public:
  PlayVoice();

  engine::Ref<engine::AudioSource> audio;  // none: this object's source
  engine::AudioClipPtr otherclip;

  void PlayAudio();
  void ChangeClip();

 protected:
  void Awake() override;
};

}  // namespace kelvorn
