#pragma once
// The backend that sounds go to. The engine decides what plays and when, on
// its own frame clock; a backend only hears about it: the SDL one in the app
// mixes the voices to the sound card (MixerOutput does the mixing), the
// recorder in tests writes them down.
//
// Which backend a runtime uses: AudioSystem::SetOutput (one runtime), else
// AudioSystem::SetDefaultOutput (the whole process), else none (silent; the
// sources still keep time and report isPlaying).
//
// Every call comes from the main thread. A backend may render on its own
// thread; it must guard its state itself.

#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// One sound a source plays: its own clip, or a one-shot laid over it.
struct AudioVoice {
  std::uint64_t id = 0;  // unique in the process
  AudioClipPtr clip;     // never null
  std::string source;    // name of the source's scene object
  double startTime = 0;  // the runtime's unscaled clock
  bool oneShot = false;
  bool loop = false;     // never for a one-shot
  float volume = 1;      // 0..1, the source's volume times the one-shot's scale
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void Begin(const AudioVoice& voice) = 0;  // from its first sample, now
  // New settings of a running voice. A loop switched off plays the current
  // pass to its end.
  virtual void Change(std::uint64_t id, bool loop, float volume) = 0;
  // The voice is over: stopped (reachedEnd false) or played to the end of its
  // clip (true, time = start + length). Ids never come back.
  virtual void End(std::uint64_t id, double time, bool reachedEnd) = 0;
};

}  // namespace engine
