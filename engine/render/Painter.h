#pragma once
// 2D drawing on a texture: filled rectangles, scaled and tinted blits, and
// coverage masks (glyphs). Source-over blending in straight alpha, clipped to
// the target and to an optional clip rectangle.
//
// Rectangles are pixels, origin bottom left; a pixel is drawn when its centre
// lies inside the rectangle (no edge antialiasing). Blits sample bilinearly
// by default (nearest on request), clamped to the source's edges, and filter
// in premultiplied alpha so transparent texels leave no dark fringes.

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

enum class Filter { Bilinear, Nearest };

// Pixel bounds, x0/y0 inclusive, x1/y1 exclusive.
struct PixelBounds {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// A picture made ready to be blitted one to one frame after frame (a still
// UI image): texels premultiplied once, and each row's texels that are not
// clear kept as runs, the all-opaque ones marked, so a blit copies opaque
// runs, blends the others and never reads the clear surround.
class PreparedPicture {
 public:
  PreparedPicture() = default;
  explicit PreparedPicture(const Texture& picture);

  int width() const { return _width; }
  int height() const { return _height; }
  bool empty() const { return _width == 0 || _height == 0; }
  bool opaque() const { return _opaque; }  // every texel opaque: drawn untinted, it covers what is below

 private:
  friend class Painter;
  struct Run {
    int x0, x1;  // texels of the row, x1 exclusive
    bool opaque;
  };
  int _width = 0, _height = 0;
  bool _opaque = false;
  std::vector<std::uint32_t> _texels;  // packed premultiplied, rows bottom first
  std::vector<Run> _runs;              // row by row, left to right
  std::vector<int> _rowRuns;           // row y's runs are [_rowRuns[y], _rowRuns[y + 1])
};

class Painter {
 public:
  explicit Painter(Texture& target);

  Texture& target() const { return _target; }
  void SetClip(Rect clip);  // intersected with the target; pixel centres inside
  void SetClip(PixelBounds clip);  // intersected with the target
  void ClearClip();         // the whole target
  PixelBounds clip() const { return _clip; }
  PixelBounds Cover(Rect r) const;  // pixels of r inside the clip

  void Clear(Color c);                     // every pixel of the clip, no blending
  void FillRect(Rect r, Color c);          // blended
  // src scaled into dst; uv is the part of src used (0..1, may be flipped by a
  // negative size); tint multiplies every texel, alpha included.
  void DrawTexture(Rect dst, const Texture& src, Color tint = Color::White(),
                   Rect uv = {0, 0, 1, 1}, Filter filter = Filter::Bilinear);
  // picture with its bottom-left texel on pixel (x, y), one to one: the
  // pixels DrawTexture({x, y, width, height}, the source picture, tint) draws.
  void DrawPrepared(int x, int y, const PreparedPicture& picture, Color tint = Color::White());
  // An 8-bit coverage mask whose bottom-left pixel lands on (x, y). mask
  // points at its bottom row; stride steps one row up (negative for masks
  // stored top first). Each pixel blends c at coverage * c.a.
  void DrawMask(int x, int y, int width, int height, const std::uint8_t* mask, int stride, Color c);

  // How DrawTexture filters the rows of an opaque source it scales up: the
  // widest vector code the processor runs (the default), the portable code,
  // or premultiplying every texel as for any source. All three give the same
  // bytes; open to tests, which compare them. Process-wide.
  enum class RowFiltering { Fastest, Portable, General };
  static void SetRowFiltering(RowFiltering how);

 private:
  // DrawTexture's fast path for an opaque picture at exactly twice its size; false when it does not apply.
  bool DrawDoubled(Rect dst, PixelBounds covered, const Texture& src, Color tint, Rect uv);

  Texture& _target;
  PixelBounds _clip;
};

}  // namespace engine
