#pragma once
// Sound out through SDL2: an engine::AudioOutput that mixes the engine's
// voices (engine::MixerOutput) into the default playback device from SDL's
// sound thread.
//
//   auto out = kelvorn::apps::SdlAudioOutput::Open();  // nullptr: no device, the game stays silent
//   engine::AudioSystem::SetDefaultOutput(out);
//   ...
//   engine::AudioSystem::SetDefaultOutput(nullptr);    // before SDL_Quit
//
// Opening initialises SDL's audio subsystem itself (and quits it on close),
// so it works with or without the app's own SDL_Init.

#include <memory>

#include <SDL.h>

#include "engine/audio/MixerOutput.h"

namespace kelvorn::apps {

class SdlAudioOutput : public engine::AudioOutput {
 public:
  // The default device, asking for this rate in stereo float; SDL converts
  // if the device differs. Logs a warning and returns nullptr without one.
  static std::shared_ptr<SdlAudioOutput> Open(int sampleRate = 44100);
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  void Begin(const engine::AudioVoice& voice) override { _mixer->Begin(voice); }
  void Change(std::uint64_t id, bool loop, float volume) override { _mixer->Change(id, loop, volume); }
  void End(std::uint64_t id, double time, bool reachedEnd) override { _mixer->End(id, time, reachedEnd); }

  void SetMasterVolume(float volume) { _mixer->SetMasterVolume(volume); }
  engine::MixerOutput& mixer() { return *_mixer; }  // the device's rate and channels

 private:
  SdlAudioOutput() = default;
  static void Callback(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID _device = 0;
  std::unique_ptr<engine::MixerOutput> _mixer;  // made once the device's format is known
};

}  // namespace kelvorn::apps
