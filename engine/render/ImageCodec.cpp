/*
 * Turns PNG and JPEG bytes into textures, and textures back into PNG or JPEG bytes. Decoding picks
 * the format from the leading bytes, checks the size in the header against the limits and decodes
 * into a separate buffer; the target texture is changed only once that has succeeded, so a refused
 * picture leaves it as it was. Texture rows are bottom first: the decoders and the JPEG encoder
 * are told so by stride or flag, while PNG writing reverses the rows beforehand. Failure is
 * reported as false, null or an empty vector.
 */
#include "engine/render/ImageCodec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

// Declarations only: the implementation comes from Debian's libstb. Writing
// only: our own screenshots, never a decode of outside bytes.
#include <stb/stb_image_write.h>

namespace engine {
namespace {

// Rows are packed without padding: 5 pixels of 3 channels take 15 bytes. The encoders receive this
// as their row stride.
std::size_t RowBytes(const Texture& t) { return static_cast<std::size_t>(t.width()) * t.channels(); }

// Copies rows from top-first src into bottom-first dst (or back: it is its own inverse).
void CopyFlipped(const std::uint8_t* src, std::uint8_t* dst, std::size_t rowBytes, int rows) {
  // With 3 rows, row 0 goes to 2, 1 to 1 and 2 to 0. The buffers must not overlap, or row 2 would
  // be overwritten before it is read.
  for (int y = 0; y < rows; ++y)
    std::memcpy(dst + static_cast<std::size_t>(rows - 1 - y) * rowBytes,
                src + static_cast<std::size_t>(y) * rowBytes, rowBytes);
}

// Works on a copy, so the texture keeps its own row order.
std::vector<std::uint8_t> TopFirstRows(const Texture& t) {
  std::vector<std::uint8_t> rows(t.byteSize());
  CopyFlipped(t.data(), rows.data(), RowBytes(t), t.height());
  return rows;
}

}  // namespace

ImageKind SniffImage(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length is tested first because std::equal reads as many bytes as the signature has;
  // shorter input falls through.
  if (bytes.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), bytes.begin())) return ImageKind::Png;
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageKind::Jpeg;
  return ImageKind::Unknown;
}

namespace {

// Pixels are packed at 4 bytes each with alpha and 3 without, the same layout as the texture, so
// DecodeImageInto can copy them in one block.
struct Decoded {
  int width = 0, height = 0;
  bool alpha = false;
  std::vector<std::uint8_t> rows;  // bottom first
};

// Both decoders call this with the header's size before allocating anything.
bool SizeAllowed(std::uint64_t w, std::uint64_t h, const ImageLimits& limits, const char* kind) {
  if (w == 0 || h == 0) {
    LogError(std::string("Image decode failed: ") + kind + " declares an empty picture (" + std::to_string(w) +
             " x " + std::to_string(h) + ")");
    return false;
  }
  // Each side is bounded before multiplying, so the product stays below 2^62 and cannot wrap in 64
  // bits. The bound also lets the decoders store both sides as int.
  if (w > static_cast<std::uint64_t>(INT32_MAX) || h > static_cast<std::uint64_t>(INT32_MAX) ||
      w * h > limits.maxPixels) {
    LogError(std::string("Image decode failed: ") + kind + " of " + std::to_string(w) + " x " + std::to_string(h) +
             " pixels is over the limit of " + std::to_string(limits.maxPixels) + " pixels");
    return false;
  }
  return true;
}

bool DecodePng(std::span<const std::uint8_t> bytes, const ImageLimits& limits, Decoded& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // This reads only the header, so the size is known before memory for pixels is reserved. From
  // here on image owns libpng state, which the early returns below must free.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    LogError(std::string("Image decode failed: PNG: ") + image.message);
    return false;
  }
  if (!SizeAllowed(image.width, image.height, limits, "PNG")) {
    png_image_free(&image);
    return false;
  }
  // Grey+alpha and RGBA keep their alpha; grey, palette and RGB become RGB8.
  out.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // Setting the format makes libpng convert while reading, 16-bit samples to 8-bit included. Alpha
  // is kept wherever the file has it, so the final read needs no background colour.
  image.format = out.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  const std::size_t rowBytes = static_cast<std::size_t>(out.width) * (out.alpha ? 4 : 3);
  // The stride is passed as a negated 32-bit number, so a row must fit one. A width of 600,000,000
  // fits an int, but at 4 bytes a pixel its row of 2,400,000,000 bytes does not.
  if (rowBytes > static_cast<std::size_t>(INT32_MAX)) {
    LogError("Image decode failed: PNG rows are too wide");
    png_image_free(&image);
    return false;
  }
  out.rows.resize(rowBytes * static_cast<std::size_t>(out.height));
  // A negative stride makes libpng write the top row last: bottom first.
  if (!png_image_finish_read(&image, nullptr, out.rows.data(), -static_cast<png_int_32>(rowBytes), nullptr)) {
    LogError(std::string("Image decode failed: PNG: ") + image.message);
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);
  return true;
}

// Once the handle exists, success and failure both run down to the single tjDestroy, so don't
// return early in between.
bool DecodeJpeg(std::span<const std::uint8_t> bytes, const ImageLimits& limits, Decoded& out) {
  tjhandle tj = tjInitDecompress();
  if (!tj) {
    LogError("Image decode failed: JPEG: no decoder");
    return false;
  }
  const auto* data = bytes.data();
  const auto size = static_cast<unsigned long>(bytes.size());
  int w = 0, h = 0, subsampling = 0, colorspace = 0;
  bool ok = tjDecompressHeader3(tj, data, size, &w, &h, &subsampling, &colorspace) == 0;
  // A negative side is raised to 0 and refused as empty; cast directly, it would become a huge
  // unsigned number.
  if (!ok) {
    LogError(std::string("Image decode failed: JPEG: ") + tjGetErrorStr2(tj));
  } else if ((ok = SizeAllowed(static_cast<std::uint64_t>(std::max(w, 0)), static_cast<std::uint64_t>(std::max(h, 0)),
                               limits, "JPEG"))) {
    out.width = w;
    out.height = h;
    out.alpha = false;
    // A JPEG side is at most 65535 pixels, so the row stride w * 3 is at most 196605 and fits an
    // int.
    out.rows.resize(static_cast<std::size_t>(w) * 3 * static_cast<std::size_t>(h));
    // LIMITSCANS refuses progressive files built to make decoding crawl.
    ok = tjDecompress2(tj, data, size, out.rows.data(), w, w * 3, h, TJPF_RGB,
                       TJFLAG_BOTTOMUP | TJFLAG_LIMITSCANS) == 0;
    // TurboJPEG also returns an error for mere warnings, so a picture cut short is refused rather
    // than shown half filled.
    if (!ok) LogError(std::string("Image decode failed: JPEG: ") + tjGetErrorStr2(tj));
  }
  tjDestroy(tj);
  return ok;
}

}  // namespace

bool DecodeImageInto(Texture& target, std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  if (bytes.empty()) {
    LogError("Image decode failed: no data");
    return false;
  }
  Decoded decoded;
  switch (SniffImage(bytes)) {
    case ImageKind::Png:
      if (!DecodePng(bytes, limits, decoded)) return false;
      break;
    case ImageKind::Jpeg:
      // Where unsigned long is narrower than size_t, DecodeJpeg's cast would cut the length short,
      // hence the test before the call.
      if (bytes.size() > ULONG_MAX || !DecodeJpeg(bytes, limits, decoded)) return false;
      break;
    case ImageKind::Unknown:
      LogError("Image decode failed: not a PNG or JPEG picture");
      return false;
  }
  // The texture must take its new size and format before the copy, which writes width x height x 3
  // or 4 bytes into it. Apply follows once the pixels are in place.
  target.Reformat(decoded.width, decoded.height, decoded.alpha ? TextureFormat::RGBA8 : TextureFormat::RGB8);
  std::memcpy(target.data(), decoded.rows.data(), decoded.rows.size());
  target.Apply();
  return true;
}

TexturePtr DecodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  auto t = std::make_shared<Texture>(0, 0);
  if (!DecodeImageInto(*t, bytes, limits)) return nullptr;
  return t;
}

TexturePtr LoadImageFile(const std::string& path, const ImageLimits& limits) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    LogError("Image file cannot be read: " + path + ": " + ec.message());
    return nullptr;
  }
  // No PNG or JPEG of an allowed size needs more than its raw pixels and some headers.
  const std::uint64_t maxBytes = limits.maxPixels * 4 + (1u << 20);
  // With a limit of 1,000,000 pixels, files up to 4,000,000 + 1,048,576 = 5,048,576 bytes pass.
  // Checking here avoids reserving memory for a huge file.
  if (size > maxBytes) {
    LogError("Image file is too large (" + std::to_string(size) + " bytes): " + path);
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // A file that shrank since its size was taken gives a short read, which fails here. An empty
  // file passes and is refused by DecodeImageInto.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    LogError("Image file cannot be read: " + path);
    return nullptr;
  }
  auto t = std::make_shared<Texture>(0, 0);
  if (!DecodeImageInto(*t, bytes, limits)) {
    // The decoder's own message gives the cause but not the path, so this second line adds it.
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
  // The lambda captures nothing, so it converts to the plain function pointer stb expects; the
  // output vector travels through context instead.
  auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    auto* p = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), p, p + size);
  };
  if (!stbi_write_png_to_func(append, &out, texture.width(), texture.height(), texture.channels(), rows.data(),
                              static_cast<int>(RowBytes(texture)))) {
    LogError("PNG encode failed");
    // Drops any partial output, because callers such as SavePng take an empty vector as the sign
    // of failure.
    out.clear();
  }
  return out;
}

bool SavePng(const Texture& texture, const std::string& path) {
  auto png = EncodePng(texture);
  if (png.empty()) return false;
  // Opening truncates an existing file, so it waits until encoding has succeeded.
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
  // A null pointer with size 0 has TurboJPEG allocate the output itself, which is why it is
  // released with tjFree.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // JPEG has no alpha, so that channel is ignored. Quality is forced into range: 0 becomes 1 and
  // 150 becomes 100.
  const int rc = tjCompress2(tj, texture.data(), texture.width(), static_cast<int>(RowBytes(texture)),
                             texture.height(), format, &jpeg, &size, TJSAMP_420, std::clamp(quality, 1, 100),
                             TJFLAG_BOTTOMUP);
  if (rc != 0) {
    LogError(std::string("JPEG encode failed: ") + tjGetErrorStr2(tj));
  } else {
    // Copied out before tjFree releases the encoder's buffer.
    out.assign(jpeg, jpeg + size);
  }
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

}  // namespace engine
