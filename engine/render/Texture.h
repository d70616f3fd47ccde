#pragma once
// A picture in memory: RGBA8 or RGB8 pixels, row 0 at the bottom.
// Bulk reads return rows bottom row first; file codecs convert from their
// files' top-first order.

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

enum class TextureFormat { RGBA8, RGB8 };

// Tag for a picture whose every byte the caller writes before anything reads
// it (a converted camera frame): its bytes start unset instead of cleared.
struct Unset {};

class Texture {
 public:
  Texture(int width, int height, TextureFormat format = TextureFormat::RGBA8);  // cleared
  Texture(int width, int height, TextureFormat format, Unset);

  int width() const { return _width; }
  int height() const { return _height; }
  TextureFormat format() const { return _format; }
  int channels() const { return _format == TextureFormat::RGBA8 ? 4 : 3; }

  std::uint8_t* data() { return _pixels.data(); }              // rows bottom first, no padding
  const std::uint8_t* data() const { return _pixels.data(); }
  std::size_t byteSize() const { return _pixels.size(); }

  Color GetPixel(int x, int y) const;         // outside: clamped to the edge
  void SetPixel(int x, int y, Color c);       // outside: ignored
  // Float colours of a rectangle, rows bottom first, clamped to the picture.
  std::vector<Color> GetPixels(int x, int y, int width, int height) const;
  // The same into out, reusing its storage (the camera samples every few frames).
  void GetPixels(int x, int y, int width, int height, std::vector<Color>& out) const;
  // The same rectangle as the picture's own bytes, RGBA 4 a pixel (RGB8
  // reads as opaque), rows bottom first, clamped alike; no float colour is
  // made. Channel byte b is what the float read gives as b / 255.0f.
  // Returns the pixel count, or 0 with nothing written when out is too small.
  std::size_t GetPixelBytes(int x, int y, int width, int height, std::span<std::uint8_t> out) const;
  void SetPixels(const std::vector<Color>& colors);  // the whole picture
  void Fill(Color c);
  // Marks the pixel changes as final; renderers read a texture as of its last
  // Apply. Counts applies so tests and caches can tell.
  void Apply() { ++_version; }
  // Apply for a picture its maker knows to be opaque in every pixel (the
  // simulated camera's): readers need not look. Until the next Apply.
  void ApplyOpaque() { _opaqueVersion = ++_version; }
  bool KnownOpaque() const { return _format == TextureFormat::RGB8 || _opaqueVersion == _version; }
  std::uint64_t version() const { return _version; }

  void Resize(int width, int height);  // contents cleared
  void Reformat(int width, int height, TextureFormat format);  // new size and format, cleared
  std::shared_ptr<Texture> Copy() const;

  // Copies a block of source (bottom-left corner sx, sy) to (dx, dy) here,
  // converting the format (RGB8 reads as opaque); clipped to both pictures.
  // This is the screen read-back: screen image in, photo texture out.
  void ReadPixels(const Texture& source, int sx, int sy, int width, int height, int dx, int dy);

 private:
  int _width, _height;
  TextureFormat _format;
  // Growing the storage leaves new bytes unset; every clearing path fills explicitly.
  template <class T>
  struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind { using other = UnsetAllocator<U>; };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
  };
  std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>> _pixels;
  std::uint64_t _version = 0;
  std::uint64_t _opaqueVersion = ~0ull;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
