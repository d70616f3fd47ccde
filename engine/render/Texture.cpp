/*
 * Keeps a picture as tightly packed bytes, three or four a pixel, and converts them to and from
 * float colours. Single reads clamp to the edge, single writes outside are dropped, and block
 * reads and copies are cut to what lies inside. None of the writes here raises the version, so a
 * caller ends its changes with Apply or ApplyOpaque for readers that compare versions to notice
 * them.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace engine {
namespace {
// Clamped before rounding, so out-of-range colours saturate instead of wrapping; 0.5 gives 127.5,
// which rounds to 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

// channels() reads _format while _pixels is being built, which works because _format and the sizes
// are declared before _pixels.
Texture::Texture(int width, int height, TextureFormat format)
    : _width(std::max(0, width)), _height(std::max(0, height)), _format(format),
      _pixels(static_cast<std::size_t>(_width) * _height * channels(), 0) {}

Texture::Texture(int width, int height, TextureFormat format, Unset)
    : _width(std::max(0, width)), _height(std::max(0, height)), _format(format),
      _pixels(static_cast<std::size_t>(_width) * _height * channels()) {}

Color Texture::GetPixel(int x, int y) const {
  // An empty picture has no edge to clamp to: the upper bound would be -1.
  if (_width == 0 || _height == 0) return Color::Clear();
  x = std::clamp(x, 0, _width - 1);
  y = std::clamp(y, 0, _height - 1);
  const std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * _width + x) * channels()];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, channels() == 4 ? p[3] / 255.0f : 1.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * _width + x) * channels()];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  if (channels() == 4) p[3] = ToByte(c.a);
}

std::vector<Color> Texture::GetPixels(int x, int y, int width, int height) const {
  std::vector<Color> out;
  GetPixels(x, y, width, height, out);
  return out;
}

void Texture::GetPixels(int x, int y, int width, int height, std::vector<Color>& out) const {
  // The result can be smaller than asked: in a picture 100 wide, x -10 with width 30 runs from 0
  // to 20, so rows in out are 20 long, not 30.
  int x0 = std::clamp(x, 0, _width), y0 = std::clamp(y, 0, _height);
  int x1 = std::clamp(x + width, 0, _width), y1 = std::clamp(y + height, 0, _height);
  // Hot path of every camera sample: straight byte reads through a table.
  static const auto kToFloat = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<float>(i) / 255.0f;
    return t;
  }();
  int w = std::max(0, x1 - x0), h = std::max(0, y1 - y0);
  out.resize(static_cast<std::size_t>(w) * h);
  const int ch = channels();
  Color* dst = out.data();
  for (int yy = y0; yy < y1; ++yy) {
    const std::uint8_t* p = &_pixels[(static_cast<std::size_t>(yy) * _width + x0) * ch];
    for (int xx = 0; xx < w; ++xx, p += ch)
      *dst++ = {kToFloat[p[0]], kToFloat[p[1]], kToFloat[p[2]], ch == 4 ? kToFloat[p[3]] : 1.0f};
  }
}

std::size_t Texture::GetPixelBytes(int x, int y, int width, int height, std::span<std::uint8_t> out) const {
  int x0 = std::clamp(x, 0, _width), y0 = std::clamp(y, 0, _height);
  int x1 = std::clamp(x + width, 0, _width), y1 = std::clamp(y + height, 0, _height);
  const std::size_t w = static_cast<std::size_t>(std::max(0, x1 - x0));
  const std::size_t count = w * static_cast<std::size_t>(std::max(0, y1 - y0));
  // Zero stands for an empty rectangle as well as for a buffer that is too small.
  if (count == 0 || out.size() < count * 4) return 0;
  std::uint8_t* dst = out.data();
  for (int yy = y0; yy < y1; ++yy) {
    const std::size_t start = static_cast<std::size_t>(yy) * _width + x0;
    if (_format == TextureFormat::RGBA8) {
      std::memcpy(dst, &_pixels[start * 4], w * 4);
      dst += w * 4;
      continue;
    }
    const std::uint8_t* p = &_pixels[start * 3];
    for (std::size_t i = 0; i < w; ++i, p += 3, dst += 4) {
      dst[0] = p[0];
      dst[1] = p[1];
      dst[2] = p[2];
      dst[3] = 255;
    }
  }
  return count;
}

void Texture::SetPixels(const std::vector<Color>& colors) {
  // A short vector leaves the remaining pixels as they were, and a long one is cut. In an empty
  // picture n is 0, so the modulo by _width is not reached.
  std::size_t n = std::min(colors.size(), static_cast<std::size_t>(_width) * _height);
  for (std::size_t i = 0; i < n; ++i)
    SetPixel(static_cast<int>(i % _width), static_cast<int>(i / _width), colors[i]);
}

void Texture::Fill(Color c) {
  const std::uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  const int n = channels();
  for (std::size_t i = 0; i < _pixels.size(); i += n)
    for (int k = 0; k < n; ++k) _pixels[i + k] = px[k];
}

void Texture::Resize(int width, int height) {
  _width = std::max(0, width);
  _height = std::max(0, height);
  _pixels.assign(static_cast<std::size_t>(_width) * _height * channels(), 0);
}

void Texture::Reformat(int width, int height, TextureFormat format) {
  // Set before Resize, which sizes the storage by channels().
  _format = format;
  Resize(width, height);
}

// For example, sx -3, width 10 and dx 0 become sx 0, width 7 and dx 3. Clipping dx afterwards can
// only raise sx, so neither corner goes negative again, and the far edges are cut last.
void Texture::ReadPixels(const Texture& source, int sx, int sy, int width, int height, int dx, int dy) {
  // Clip the block to the source, then to this picture, moving both corners together.
  if (sx < 0) { dx -= sx; width += sx; sx = 0; }
  if (sy < 0) { dy -= sy; height += sy; sy = 0; }
  if (dx < 0) { sx -= dx; width += dx; dx = 0; }
  if (dy < 0) { sy -= dy; height += dy; dy = 0; }
  width = std::min({width, source._width - sx, _width - dx});
  height = std::min({height, source._height - sy, _height - dy});
  if (width <= 0 || height <= 0) return;
  const int sc = source.channels(), dc = channels();
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* s = &source._pixels[(static_cast<std::size_t>(sy + row) * source._width + sx) * sc];
    std::uint8_t* d = &_pixels[(static_cast<std::size_t>(dy + row) * _width + dx) * dc];
    if (sc == dc) {
      std::copy(s, s + static_cast<std::size_t>(width) * sc, d);
      continue;
    }
    for (int i = 0; i < width; ++i, s += sc, d += dc) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      if (dc == 4) d[3] = 255;  // RGB8 source: opaque
    }
  }
}

// The copy takes the version counters too, so it is known opaque if this picture is.
std::shared_ptr<Texture> Texture::Copy() const { return std::make_shared<Texture>(*this); }

}  // namespace engine
