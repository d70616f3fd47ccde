#pragma once
// Webcam pixel formats to RGBA8. Rows keep their order (top first, as the
// camera sends them); the feed flips them into its texture.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::camera {

// Packed 4:2:2 (Y0 U Y1 V), BT.601 limited range. width must be even.
void YuyvToRgba(const std::uint8_t* yuyv, int width, int height, std::uint8_t* rgba);

// Motion-JPEG frames through libjpeg-turbo (tables a camera leaves out are
// filled with the standard ones). One decoder per thread.
class MjpegDecoder {
 public:
  MjpegDecoder();
  ~MjpegDecoder();
  MjpegDecoder(const MjpegDecoder&) = delete;
  MjpegDecoder& operator=(const MjpegDecoder&) = delete;
  // rgba becomes width x height x 4; false (rgba untouched) on a broken frame
  // or one of another size.
  bool Decode(const std::uint8_t* jpeg, std::size_t size, int width, int height, std::vector<std::uint8_t>& rgba);

 private:
  void* _handle;
};

}  // namespace platform::camera
