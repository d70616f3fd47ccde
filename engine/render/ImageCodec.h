#pragma once
// Image files <-> textures. PNG and JPEG decoding, PNG writing, JPEG encoding.
// Files store rows top first; textures bottom first: every function here
// flips, so texture pixel (0, 0) is the file's bottom-left pixel.
// Failures write the reason to the error log and return an empty result.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

// Decodes PNG or JPEG bytes. RGBA8 when the file has alpha, else RGB8.
TexturePtr DecodeImage(std::span<const std::uint8_t> bytes);
// Decodes into an existing texture, which takes the image's size and format;
// on failure the texture is left as it was and false comes back.
bool DecodeImageInto(Texture& target, std::span<const std::uint8_t> bytes);
TexturePtr LoadImageFile(const std::string& path);                 // read + decode
std::vector<std::uint8_t> EncodePng(const Texture& texture);       // empty on failure
bool SavePng(const Texture& texture, const std::string& path);     // screenshots
// quality 1..100 (clamped); alpha is dropped. Empty on failure.
std::vector<std::uint8_t> EncodeJpeg(const Texture& texture, int quality = 75);

}  // namespace engine
