#include "engine/render/ImageCodec.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

// Declarations only: the implementations come from Debian's libstb.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace engine {
namespace {

std::size_t RowBytes(const Texture& t) { return static_cast<std::size_t>(t.width()) * t.channels(); }

// Copies rows from top-first src into bottom-first dst (or back: it is its own inverse).
void CopyFlipped(const std::uint8_t* src, std::uint8_t* dst, std::size_t rowBytes, int rows) {
  for (int y = 0; y < rows; ++y)
    std::memcpy(dst + static_cast<std::size_t>(rows - 1 - y) * rowBytes,
                src + static_cast<std::size_t>(y) * rowBytes, rowBytes);
}

std::vector<std::uint8_t> TopFirstRows(const Texture& t) {
  std::vector<std::uint8_t> rows(t.byteSize());
  CopyFlipped(t.data(), rows.data(), RowBytes(t), t.height());
  return rows;
}

}  // namespace

bool DecodeImageInto(Texture& target, std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    LogError("Image decode failed: no data");
    return false;
  }
  int w = 0, h = 0, fileChannels = 0;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  if (!stbi_info_from_memory(data, len, &w, &h, &fileChannels)) {
    LogError(std::string("Image decode failed: ") + stbi_failure_reason());
    return false;
  }
  // Grey+alpha and RGBA keep their alpha; grey and RGB become RGB8.
  const bool alpha = fileChannels == 2 || fileChannels == 4;
  const int want = alpha ? 4 : 3;
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &fileChannels, want);
  if (!pixels) {
    LogError(std::string("Image decode failed: ") + stbi_failure_reason());
    return false;
  }
  target.Reformat(w, h, alpha ? TextureFormat::RGBA8 : TextureFormat::RGB8);
  CopyFlipped(pixels, target.data(), RowBytes(target), h);
  stbi_image_free(pixels);
  target.Apply();
  return true;
}

TexturePtr DecodeImage(std::span<const std::uint8_t> bytes) {
  auto t = std::make_shared<Texture>(0, 0);
  if (!DecodeImageInto(*t, bytes)) return nullptr;
  return t;
}

TexturePtr LoadImageFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LogError("Image file not found: " + path);
    return nullptr;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto t = std::make_shared<Texture>(0, 0);
  if (!DecodeImageInto(*t, bytes)) {
    LogError("Image file could not be decoded: " + path);
    return nullptr;
  }
  return t;
}

std::vector<std::uint8_t> EncodePng(const Texture& texture) {
  std::vector<std::uint8_t> out;
  if (texture.width() == 0 || texture.height() == 0) {
    LogError("PNG encode failed: empty texture");
    return out;
  }
  auto rows = TopFirstRows(texture);
  auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    auto* p = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), p, p + size);
  };
  if (!stbi_write_png_to_func(append, &out, texture.width(), texture.height(), texture.channels(), rows.data(),
                              static_cast<int>(RowBytes(texture)))) {
    LogError("PNG encode failed");
    out.clear();
  }
  return out;
}

bool SavePng(const Texture& texture, const std::string& path) {
  auto png = EncodePng(texture);
  if (png.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
    LogError("PNG could not be written: " + path);
    return false;
  }
  return true;
}

std::vector<std::uint8_t> EncodeJpeg(const Texture& texture, int quality) {
  std::vector<std::uint8_t> out;
  if (texture.width() == 0 || texture.height() == 0) {
    LogError("JPEG encode failed: empty texture");
    return out;
  }
  tjhandle tj = tjInitCompress();
  if (!tj) {
    LogError("JPEG encode failed: no encoder");
    return out;
  }
  // Rows go in bottom first; TJFLAG_BOTTOMUP tells the encoder so.
  const int format = texture.channels() == 4 ? TJPF_RGBA : TJPF_RGB;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj, texture.data(), texture.width(), static_cast<int>(RowBytes(texture)),
                             texture.height(), format, &jpeg, &size, TJSAMP_420, std::clamp(quality, 1, 100),
                             TJFLAG_BOTTOMUP);
  if (rc != 0) {
    LogError(std::string("JPEG encode failed: ") + tjGetErrorStr2(tj));
  } else {
    out.assign(jpeg, jpeg + size);
  }
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

}  // namespace engine
