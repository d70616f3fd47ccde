#pragma once
// Renderer-internal caches of derived pictures, so a frame does not redo
// per-texel work for textures that did not change:
//  - premultiplied packed copies, for sampling world quads;
//  - copies scaled to the exact pixel size a UI image or a world card is
//    drawn at, prepared (Painter.h) so a still picture is blitted one to
//    one frame after frame; one drawn at its own size on whole pixels is
//    prepared as it is. One whose rectangle changes every frame (it moves
//    or grows) is drawn directly instead, until it has stood still for two
//    draws.
// Entries follow their source's version (Texture::Apply) and die when the
// source is freed or has not been used for a while. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Painter.h"
#include "engine/render/Texture.h"

namespace engine {

class TextureCache {
 public:
  // Texels premultiplied and packed (see PixelOps.h), rows bottom first.
  const std::vector<std::uint32_t>& Premultiplied(const TexturePtr& texture);
  // True when every texel is opaque (RGB8 always): drawn, it covers what is below.
  bool Opaque(const TexturePtr& texture);
  // The texels that are not wholly clear, as indices into Premultiplied's
  // rows; empty when all are clear.
  PixelBounds Visible(const TexturePtr& texture);
  // Draws src into dst on painter's target as DrawTexture would (bilinear),
  // through a scaled copy when that pays.
  void DrawScaled(Painter& painter, Rect dst, const TexturePtr& src, Color tint, Rect uv);
  void EndFrame();  // drops what was not used lately
  std::size_t size() const { return _premul.size() + _scaled.size(); }

 private:
  struct Premul {
    std::weak_ptr<Texture> source;
    const Texture* key;
    std::uint64_t version;
    std::vector<std::uint32_t> texels;
    long long used;
    bool opaque = false;
    PixelBounds visible;
  };
  struct Scaled {
    std::weak_ptr<Texture> source;
    const Texture* key;
    std::uint64_t version;
    int width, height;
    float fx, fy, dw, dh;  // the rectangle relative to its first pixel, and its size
    Rect uv;
    PreparedPicture picture;
    long long used;
    long long rebuilt = -10;  // frame of the last rebuild
    bool live = false;        // changes every frame: drawn directly, no copy kept
  };
  struct Missed {  // a rectangle drawn directly, not (yet) worth a copy
    std::weak_ptr<Texture> source;
    const Texture* key;
    int width, height;
    float fx, fy, dw, dh;
    Rect uv;
    long long frame;
  };
  Premul& PremulOf(const TexturePtr& texture);
  std::vector<Premul> _premul;
  std::vector<Scaled> _scaled;
  std::vector<Missed> _missed;
  long long _frame = 0;
};

}  // namespace engine
