// Pictures from outside (camera files): the decoder must refuse or decode,
// never read out of bounds or allocate past its pixel limit.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/render/ImageCodec.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelvorn::fuzz::QuietLogs();
  const engine::ImageLimits limits{1u << 22};  // smaller than the game's, so each run stays quick
  engine::TexturePtr t = engine::DecodeImage(std::span<const std::uint8_t>(data, size), limits);
  if (t) {
    kelvorn::fuzz::Require(t->width() > 0 && t->height() > 0, "a decoded picture has pixels");
    kelvorn::fuzz::Require(static_cast<std::uint64_t>(t->width()) * t->height() <= limits.maxPixels,
                           "a decoded picture keeps the pixel limit");
    kelvorn::fuzz::Require(t->byteSize() == static_cast<std::size_t>(t->width()) * t->height() * t->channels(),
                           "the texture holds all its pixels");
  }
  return 0;
}
