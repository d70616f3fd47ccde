#include "apps/common/SdlAudio.h"

#include <string>

#include "engine/core/Log.h"

namespace kelvorn::apps {

std::shared_ptr<SdlAudioOutput> SdlAudioOutput::Open(int sampleRate) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    engine::LogWarning(std::string("No sound: ") + SDL_GetError());
    return nullptr;
  }
  std::shared_ptr<SdlAudioOutput> out(new SdlAudioOutput());
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;  // ~23 ms at 44.1 kHz: short enough for taps to feel immediate
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = out.get();
  SDL_AudioSpec have{};
  // A device opens paused: the callback cannot run before the mixer exists.
  out->_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                     SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (out->_device == 0) {
    engine::LogWarning(std::string("No sound device: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  out->_mixer = std::make_unique<engine::MixerOutput>(have.freq, have.channels);
  SDL_PauseAudioDevice(out->_device, 0);
  engine::LogInfo("Sound: " + std::to_string(have.freq) + " Hz, " + std::to_string(int(have.channels)) +
                  " channels");
  return out;
}

SdlAudioOutput::~SdlAudioOutput() {
  if (_device == 0) return;        // Open failed half-way and already cleaned up
  SDL_CloseAudioDevice(_device);  // waits for a running callback
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Callback(void* user, Uint8* stream, int bytes) {
  auto* self = static_cast<SdlAudioOutput*>(user);
  const std::size_t frames = std::size_t(bytes) / (sizeof(float) * std::size_t(self->_mixer->channels()));
  self->_mixer->Render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace kelvorn::apps
