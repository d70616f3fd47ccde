#pragma once
// The walrus's three voices, as animation events.

#include "engine/audio/AudioSource.h"

namespace kelvorn {

class WalrusAudioController : public engine::Component {
 public:
  WalrusAudioController();

  engine::Ref<engine::AudioSource> audio;
  engine::AudioClipPtr mors1;     // the fight roar
  engine::AudioClipPtr mors2;     // the grunt as it turns
  engine::AudioClipPtr morsIdle;  // the soft snort

  void IdleVoice();
  void FightScream();
  void TurnVoice();

 private:
  void Say(const engine::AudioClipPtr& clip);
};

}  // namespace kelvorn
