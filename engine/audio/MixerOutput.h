#pragma once
// A software mixer: a backend that adds its voices into an output buffer of
// any rate and channel count. A device backend (SDL in the app) owns one and
// calls Render from its sound thread; Begin/Change/End come from the main
// thread. Clips are resampled linearly; a mono clip goes to every channel,
// a stereo clip to a mono output is averaged.

#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace engine {

class MixerOutput : public AudioOutput {
 public:
  MixerOutput(int sampleRate, int channels);  // the format Render writes; throws for values below 1

  void Begin(const AudioVoice& voice) override;
  void Change(std::uint64_t id, bool loop, float volume) override;
  void End(std::uint64_t id, double time, bool reachedEnd) override;

  // Writes frames × channels interleaved floats (overwriting out), the sum of
  // every voice clamped to [-1, 1], and moves the voices on. Voices that run
  // out are dropped. Any thread.
  void Render(float* out, std::size_t frames);

  int sampleRate() const { return _sampleRate; }
  int channels() const { return _channels; }
  std::size_t voiceCount() const;
  void SetMasterVolume(float volume);  // 0..1, applied to the sum

 private:
  struct Voice {
    std::uint64_t id;
    AudioClipPtr clip;
    double position = 0;  // in clip frames
    double step = 1;      // clip frames per output frame
    bool loop = false;
    float volume = 1;
  };
  const int _sampleRate;
  const int _channels;
  mutable std::mutex _mutex;
  std::vector<Voice> _voices;
  float _master = 1;
};

}  // namespace engine
