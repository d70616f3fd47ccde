#pragma once
// engine::AudioClip: a named, immutable block of 16-bit PCM sound, and the
// WAV reader that makes one from a file.
//
// Clips are shared (AudioClipPtr): the resource store caches them and any
// number of sources and backends may play one at the same time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  // samples: interleaved, frames × channels. Throws std::invalid_argument for
  // a rate below 1, channels outside 1..8 or a partial last frame.
  AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);
  // Floats in [-1, 1] (clamped), converted to 16 bits.
  static std::shared_ptr<AudioClip> FromFloats(std::string name, int sampleRate, int channels,
                                               std::span<const float> samples);

  const std::string& name() const { return _name; }
  int sampleRate() const { return _sampleRate; }   // frames per second
  int channels() const { return _channels; }
  std::size_t frames() const { return _samples.size() / std::size_t(_channels); }  // per channel
  double length() const { return double(frames()) / _sampleRate; }               // seconds
  const std::vector<std::int16_t>& samples() const { return _samples; }           // interleaved
  float Sample(std::size_t frame, int channel) const {  // in [-1, 1); no bounds check
    return float(_samples[frame * std::size_t(_channels) + std::size_t(channel)]) / 32768.0f;
  }

 private:
  std::string _name;
  int _sampleRate;
  int _channels;
  std::vector<std::int16_t> _samples;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// A WAV file that cannot be read; what() says why ("... : no fmt chunk").
class WavError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads RIFF/WAVE files of 16-bit PCM (plain or the extensible header).
// Unknown chunks are skipped; anything else is a WavError naming the fault.
AudioClipPtr DecodeWav(std::span<const std::uint8_t> bytes, std::string name);
// Reads and decodes a file; the clip is named after the file's stem unless a
// name is given. Errors start with the path.
AudioClipPtr LoadWavFile(const std::filesystem::path& path, std::string name = {});

}  // namespace engine
