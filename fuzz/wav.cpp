// Sound files: a WAV is read or refused with a WavError, nothing else.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/audio/AudioClip.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto clip = engine::DecodeWav(std::span<const std::uint8_t>(data, size), "fuzz");
    kelvorn::fuzz::Require(clip != nullptr, "a read WAV gives a clip");
    kelvorn::fuzz::Require(clip->channels() > 0, "a clip has channels");
    kelvorn::fuzz::Require(clip->samples().size() % static_cast<std::size_t>(clip->channels()) == 0,
                           "whole frames only");
  } catch (const engine::WavError&) {
    // refused with a reason: fine
  }
  return 0;
}
