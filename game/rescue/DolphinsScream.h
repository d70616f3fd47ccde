#pragma once
// The dolphin's scream, an animation event: however often its animation
// asks, it sounds at most once per waitingTime.

#include "engine/audio/AudioSource.h"

namespace kelvorn {

class DolphinsScream : public engine::Component {
 public:
  DolphinsScream();

  engine::Ref<engine::AudioSource> audio;
  float waitingTime = 15;  // seconds between two screams at least
  bool timeToScream = true;

  void Scream();

 private:
  engine::Routine WaitForscream();
};

}  // namespace kelvorn
