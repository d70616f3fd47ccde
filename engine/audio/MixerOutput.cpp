/*
 * Mixes clips in software: Begin adds a voice, Change and End reach it by id, and Render adds the
 * voices into the buffer while advancing their positions. One mutex guards the voice list and the
 * master volume, so a call from the main thread takes effect between two Render calls, not in the
 * middle of one.
 */
#include "engine/audio/MixerOutput.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

MixerOutput::MixerOutput(int sampleRate, int channels) : _sampleRate(sampleRate), _channels(channels) {
  if (sampleRate < 1 || channels < 1) throw std::invalid_argument("MixerOutput needs a rate and channels");
}

void MixerOutput::Begin(const AudioVoice& voice) {
  // A zero-length clip must stop here, because Render divides by the frame count when it wraps a
  // loop.
  if (!voice.clip || voice.clip->frames() == 0) return;
  // The step turns output frames into clip frames: a 22050 Hz clip at a 44100 Hz output gets 0.5,
  // so each clip frame spans two output frames.
  Voice v{voice.id, voice.clip, 0, double(voice.clip->sampleRate()) / _sampleRate, voice.loop,
          std::clamp(voice.volume, 0.0f, 1.0f)};
  std::lock_guard lock(_mutex);
  _voices.push_back(std::move(v));
}

void MixerOutput::Change(std::uint64_t id, bool loop, float volume) {
  std::lock_guard lock(_mutex);
  for (auto& v : _voices)
    if (v.id == id) {
      v.loop = loop;
      v.volume = std::clamp(volume, 0.0f, 1.0f);
    }
}

void MixerOutput::End(std::uint64_t id, double, bool) {
  std::lock_guard lock(_mutex);
  std::erase_if(_voices, [&](const Voice& v) { return v.id == id; });
}

std::size_t MixerOutput::voiceCount() const {
  std::lock_guard lock(_mutex);
  return _voices.size();
}

void MixerOutput::SetMasterVolume(float volume) {
  std::lock_guard lock(_mutex);
  _master = std::clamp(volume, 0.0f, 1.0f);
}

void MixerOutput::Render(float* out, std::size_t frames) {
  const std::size_t outChannels = std::size_t(_channels);
  std::fill(out, out + frames * outChannels, 0.0f);
  std::lock_guard lock(_mutex);
  for (auto& v : _voices) {
    const AudioClip& clip = *v.clip;
    const std::size_t clipFrames = clip.frames();
    const int clipChannels = clip.channels();
    for (std::size_t f = 0; f < frames; ++f) {
      if (v.position >= double(clipFrames)) {
        if (!v.loop) break;
        // Keeping the overshoot keeps the loop in time: position 10.5 in a 4-frame clip becomes
        // 2.5. The floor matters when one step is longer than the whole clip.
        v.position -= double(clipFrames) * std::floor(v.position / double(clipFrames));
      }
      const std::size_t i = std::size_t(v.position);
      const float t = float(v.position - double(i));
      // Past the last frame the next one is the first (looping) or silence.
      const bool last = i + 1 >= clipFrames;
      auto at = [&](int channel) {
        float a = clip.Sample(i, channel);
        float b = last ? (v.loop ? clip.Sample(0, channel) : 0.0f) : clip.Sample(i + 1, channel);
        return a + (b - a) * t;
      };
      float* o = out + f * outChannels;
      if (clipChannels == 1) {
        const float s = at(0) * v.volume;
        for (std::size_t c = 0; c < outChannels; ++c) o[c] += s;
      } else if (outChannels == 1) {
        float sum = 0;
        for (int c = 0; c < clipChannels; ++c) sum += at(c);
        o[0] += sum / float(clipChannels) * v.volume;
      } else {
        // Clip channels repeat across a wider output: stereo into four channels goes 0, 1, 0, 1.
        for (std::size_t c = 0; c < outChannels; ++c) o[c] += at(int(c % std::size_t(clipChannels))) * v.volume;
      }
      v.position += v.step;
    }
  }
  std::erase_if(_voices, [](const Voice& v) { return !v.loop && v.position >= double(v.clip->frames()); });
  // Clamping waits for the full sum, so 0.9 + 0.7 at master 0.5 gives 0.8 undistorted.
  for (std::size_t k = 0; k < frames * outChannels; ++k) out[k] = std::clamp(out[k] * _master, -1.0f, 1.0f);
}

}  // namespace engine
