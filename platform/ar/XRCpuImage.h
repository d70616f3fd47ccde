#pragma once
// A camera frame on the CPU, as the AR framework hands it out, and its
// conversion to RGBA at a chosen size.
//
// Row order. Camera sensors read out the top row first, and so does this
// image's own pixel store; Convert writes its output rows in that order
// unless mirrored. Engine textures keep the bottom row first. Converting
// straight into a texture's buffer would therefore stand the picture on its
// head; MirrorY reverses the order of the rows (a mirror across the
// horizontal axis, left stays left), so the image's top row lands in the
// texture's top row and Texture::GetPixels reads the picture upright and
// unmirrored. That is the contract the QR decoders rely on. MirrorX
// reverses the columns and is there for front cameras.
//
// Stored coarser. A sensor reports its full size, but the picture may carry
// less detail than that: an image can hold each of its pixels once for a
// block x block square of the reported ones (the last blocks cut by the
// edge). Conversions give exactly the bytes converting the block-replicated
// full image would, so a request whose output pixels are whole blocks is a
// plain copy of the stored rows.
//
// Thread-safe to convert from several threads; Dispose and moves are not.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::ar {

struct RectInt {
  int x = 0, y = 0, width = 0, height = 0;  // pixels of the image; y counts rows from the top
};

struct Vector2Int {
  int x = 0, y = 0;
};

class XRCpuImage {
 public:
  enum class Format { RGBA32, RGB24 };  // 8 bits per channel
  enum class Transformation : std::uint32_t { None = 0, MirrorX = 1, MirrorY = 2, MirrorXY = 3 };

  struct ConversionParams {
    RectInt inputRect;            // the part of the image to convert
    Vector2Int outputDimensions;  // output size; at most the input rectangle's (area-averaged down)
    Format outputFormat = Format::RGBA32;
    Transformation transformation = Transformation::None;
  };

  XRCpuImage() = default;  // no image
  // An image over RGBA pixels, top row first, no padding.
  XRCpuImage(std::shared_ptr<const std::vector<std::uint8_t>> rgbaTopFirst, int width, int height, double timestamp = 0);
  // An image of width x height whose stored RGBA pixels (storedBytes of
  // them, no padding) each stand for a block x block square:
  // ceil(width / block) x ceil(height / block) of them, rows top first, or
  // bottom first when bottomFirst (a texture's order).
  XRCpuImage(std::shared_ptr<const std::uint8_t> stored, std::size_t storedBytes, int width, int height, int block,
             bool bottomFirst, double timestamp = 0);
  XRCpuImage(XRCpuImage&& other) noexcept;
  XRCpuImage& operator=(XRCpuImage&& other) noexcept;
  XRCpuImage(const XRCpuImage&) = delete;
  XRCpuImage& operator=(const XRCpuImage&) = delete;
  ~XRCpuImage() = default;

  bool valid() const { return _pixels != nullptr; }  // false when empty or disposed
  int width() const { return _width; }
  int height() const { return _height; }
  int block() const { return _block; }  // reported pixels a stored pixel stands for, in each direction
  double timestamp() const { return _timestamp; }  // seconds of the frame

  // Bytes Convert writes for these parameters (throws std::invalid_argument on bad ones).
  std::size_t GetConvertedDataSize(const ConversionParams& params) const;
  // Converts into destination, which holds bytes bytes. Throws
  // std::logic_error on a disposed image and std::invalid_argument on bad
  // parameters or a null or too small buffer; then nothing is written.
  void Convert(const ConversionParams& params, std::uint8_t* destination, std::size_t bytes) const;
  void Dispose();  // releases the frame; the image becomes invalid

 private:
  const std::uint8_t* StoredRow(int row) const;  // stored row, counted from the top

  std::shared_ptr<const std::uint8_t> _pixels;
  int _width = 0, _height = 0;
  int _block = 1;
  int _storedWidth = 0, _storedHeight = 0;
  bool _bottomFirst = false;
  double _timestamp = 0;
};

}  // namespace platform::ar
