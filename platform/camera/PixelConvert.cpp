/*
 * Converts webcam frames to tightly packed RGBA8, from YUYV by integer arithmetic or from JPEG
 * through TurboJPEG. For YUYV the caller must supply width x height x 2 input bytes and room for
 * twice as many; the JPEG path compares the header's size with the expected one before decoding.
 */
#include "platform/camera/PixelConvert.h"

#include <turbojpeg.h>

#include <algorithm>

namespace platform::camera {
namespace {

std::uint8_t Clamp8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

void YuyvToRgba(const std::uint8_t* yuyv, int width, int height, std::uint8_t* rgba) {
  const std::size_t pairs = static_cast<std::size_t>(width / 2) * height;
  for (std::size_t i = 0; i < pairs; ++i, yuyv += 4, rgba += 8) {
    const int d = yuyv[1] - 128, e = yuyv[3] - 128;
    // integer BT.601: 298/256 for luma, chroma weights scaled the same
    const int rAdd = 409 * e + 128, gAdd = -100 * d - 208 * e + 128, bAdd = 516 * d + 128;
    for (int k = 0; k < 2; ++k) {
      // Video black and white land on the ends of the range: with neutral chroma, Y 16 gives 128
      // >> 8 = 0 and Y 235 gives 65390 >> 8 = 255.
      const int c = 298 * (yuyv[k * 2] - 16);
      rgba[k * 4 + 0] = Clamp8((c + rAdd) >> 8);
      rgba[k * 4 + 1] = Clamp8((c + gAdd) >> 8);
      rgba[k * 4 + 2] = Clamp8((c + bAdd) >> 8);
      rgba[k * 4 + 3] = 255;
    }
  }
}

MjpegDecoder::MjpegDecoder() : _handle(tjInitDecompress()) {}
MjpegDecoder::~MjpegDecoder() {
  if (_handle) tjDestroy(static_cast<tjhandle>(_handle));
}

bool MjpegDecoder::Decode(const std::uint8_t* jpeg, std::size_t size, int width, int height,
                          std::vector<std::uint8_t>& rgba) {
  if (!_handle || !jpeg || size == 0) return false;
  auto h = static_cast<tjhandle>(_handle);
  int w = 0, hh = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(h, jpeg, static_cast<unsigned long>(size), &w, &hh, &subsamp, &colorspace) != 0)
    return false;
  if (w != width || hh != height) return false;
  // Decoding goes to a separate buffer, swapped in on success, so a failure halfway leaves the
  // caller's last picture whole.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * hh * 4);
  if (tjDecompress2(h, jpeg, static_cast<unsigned long>(size), out.data(), w, 0, hh, TJPF_RGBA, TJFLAG_FASTDCT) != 0)
    return false;
  rgba.swap(out);
  return true;
}

}  // namespace platform::camera
