#pragma once
// engine::AudioSource: plays its clip, and one-shots over it, on its scene
// object.
//
// - Play() (re)starts the clip from its beginning; without a clip it only
//   stops the old one.
// - PlayOneShot(clip) lays a clip over whatever plays, once, without touching
//   the source's clip; an empty clip is ignored.
// - Stop() stops the clip and every one-shot.
// - A source that becomes inactive or disabled falls silent (and a pending
//   play-on-enable is dropped). Play and PlayOneShot on an inactive source do
//   nothing but warn.
// - playOnAwake: each time the source becomes active and enabled, it plays at
//   the next Start stage (see AudioSystem), after the OnEnable that chose its
//   clip. An explicit Play or Stop before then takes over.
// - Time is the runtime's unscaled clock: a clip of length L started at t is
//   playing until t + L, then reported as ended at exactly t + L.
// - loop and volume are read every frame and at each call, so setting them
//   while a sound plays takes effect at once; a loop switched off finishes
//   the current pass.
//
// Index: SETTINGS, PLAYBACK, LIFECYCLE.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
 public:
  ~AudioSource() override;

  /* SETTINGS (authored) */
  AudioClipPtr clip;         // what Play plays; changing it leaves a running sound alone
  bool loop = false;         // the clip (never a one-shot) starts over at its end
  float volume = 1;          // 0..1, clamped when used
  bool playOnAwake = false;  // play when the source becomes active and enabled

  /* PLAYBACK */
  void Play();
  void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1);
  void Stop();
  bool isPlaying() const;  // the clip or a one-shot is still sounding
  double time() const;     // seconds into the clip's current pass; 0 when it is not playing
  int oneShotCount() const; // one-shots still sounding

 protected:
  /* LIFECYCLE */
  void OnEnable() override;
  void Start() override;  // the first activation plays here, in the Start stage itself
  void OnDisable() override;

 private:
  friend class AudioSystem;
  struct Sound {
    AudioVoice voice;
    float scale = 1;  // one-shot's volume scale
    std::shared_ptr<AudioOutput> output;
  };

  double Now() const;
  float Volume() const;
  // Passes loop and volume changes on and ends the sounds that ran out.
  // Logically const: what it changes is what time has already decided.
  void Sync() const;
  Sound Begin(const AudioClipPtr& clip, bool oneShot, float scale);
  static void End(Sound& sound, double time, bool reachedEnd);
  void StopAll(double time);
  AudioSystem& System() const;
  bool hasSounds() const { return _main.has_value() || !_oneShots.empty(); }

  mutable std::optional<Sound> _main;
  mutable std::vector<Sound> _oneShots;
  bool _pendingPlay = false;
  mutable double _lastTime = 0;  // clock at the last use, for a stop from the destructor
};

}  // namespace engine
