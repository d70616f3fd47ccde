#pragma once
// Image files <-> textures. PNG and JPEG decoding, PNG writing, JPEG encoding.
// Files store rows top first; textures bottom first: every function here
// flips, so texture pixel (0, 0) is the file's bottom-left pixel.
// Failures write the reason to the error log and return an empty result.
//
// Decoding trusts nothing: pictures may come from a camera folder or a user.
// The format is told by the file's first bytes (PNG through libpng, JPEG
// through libjpeg-turbo, nothing else), and the declared size is checked
// against a pixel limit before a pixel is allocated.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

struct ImageLimits {
  std::uint64_t maxPixels = 8192ull * 8192;  // width * height; larger pictures are refused unread
};

enum class ImageKind { Unknown, Png, Jpeg };
ImageKind SniffImage(std::span<const std::uint8_t> bytes);        // by the magic bytes only

// Decodes PNG or JPEG bytes. RGBA8 when the file has alpha, else RGB8.
TexturePtr DecodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits = {});
// Decodes into an existing texture, which takes the image's size and format;
// on failure the texture is left as it was and false comes back.
bool DecodeImageInto(Texture& target, std::span<const std::uint8_t> bytes, const ImageLimits& limits = {});
// Read + decode; the file may be no larger than a limit-sized picture could need.
TexturePtr LoadImageFile(const std::string& path, const ImageLimits& limits = {});
std::vector<std::uint8_t> EncodePng(const Texture& texture);       // empty on failure
bool SavePng(const Texture& texture, const std::string& path);     // screenshots
// quality 1..100 (clamped); alpha is dropped. Empty on failure.
std::vector<std::uint8_t> EncodeJpeg(const Texture& texture, int quality = 75);

}  // namespace engine
