#pragma once
// The seagull's cry, an animation event. BlurOff and BlurOn are events of
// the gull's animations that no longer do anything; they stay so that the
// animations find them.

#include "engine/audio/AudioSource.h"

namespace kelvorn {

class SeagullAudioController : public engine::Component {
 public:
  SeagullAudioController();

  engine::Ref<engine::AudioSource> audio;
  engine::AudioClipPtr mewa1;
  engine::AudioClipPtr mewa2;

  void SeagullVoice();
  void BlurOff() {}
  void BlurOn() {}
};

}  // namespace kelvorn
