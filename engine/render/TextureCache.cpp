#include "engine/render/TextureCache.h"

#include <algorithm>
#include <cmath>

#include "engine/render/PixelOps.h"

namespace engine {
namespace {
constexpr long long kKeepFrames = 30;           // unused this long: dropped
constexpr long long kMaxScaledPixels = 1 << 23;  // bigger copies are not worth the memory
constexpr std::size_t kMaxMissed = 64;
}  // namespace

TextureCache::Premul& TextureCache::PremulOf(const TexturePtr& texture) {
  const Texture* key = texture.get();
  auto it = std::find_if(_premul.begin(), _premul.end(), [&](const Premul& p) {
    return p.key == key && !p.source.expired() && p.source.lock() == texture;
  });
  if (it == _premul.end()) it = _premul.insert(_premul.end(), Premul{texture, key, ~0ull, {}, 0});
  if (it->version != texture->version() || it->texels.size() != static_cast<std::size_t>(texture->width()) * texture->height()) {
    const int ch = texture->channels();
    const std::uint8_t* s = texture->data();
    it->texels.resize(static_cast<std::size_t>(texture->width()) * texture->height());
    pixel::ReadTexels(s, ch, static_cast<int>(it->texels.size()), it->texels.data());
    std::uint32_t all = 0xFF000000u;
    for (std::uint32_t t : it->texels) all &= t;
    it->opaque = (all >> 24) == 255;
    const int w = texture->width(), h = texture->height();
    it->visible = it->opaque ? PixelBounds{0, 0, w, h} : PixelBounds{w, h, 0, 0};
    if (!it->opaque) {
      PixelBounds& b = it->visible;  // premultiplied: a clear texel is all zero
      for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = it->texels.data() + static_cast<std::size_t>(y) * w;
        int x0 = 0, x1 = w;
        while (x0 < w && row[x0] == 0) ++x0;
        if (x0 == w) continue;
        while (row[x1 - 1] == 0) --x1;
        b = {std::min(b.x0, x0), std::min(b.y0, y), std::max(b.x1, x1), y + 1};
      }
    }
    it->version = texture->version();
  }
  it->used = _frame;
  return *it;
}

const std::vector<std::uint32_t>& TextureCache::Premultiplied(const TexturePtr& texture) {
  return PremulOf(texture).texels;
}

bool TextureCache::Opaque(const TexturePtr& texture) { return PremulOf(texture).opaque; }

PixelBounds TextureCache::Visible(const TexturePtr& texture) { return PremulOf(texture).visible; }

void TextureCache::DrawScaled(Painter& painter, Rect dst, const TexturePtr& src, Color tint, Rect uv) {
  // The pixels dst covers on an unbounded target; the copy holds exactly those.
  auto first = [](float v) { return static_cast<int>(std::ceil(static_cast<double>(v) - 0.5)); };
  const int x0 = first(dst.x), y0 = first(dst.y), x1 = first(dst.x + dst.width), y1 = first(dst.y + dst.height);
  const int w = x1 - x0, h = y1 - y0;
  const bool oneToOne = std::fabs(dst.width - uv.width * src->width()) < 1e-3f &&
                        std::fabs(dst.height - uv.height * src->height()) < 1e-3f;
  // At its own size on whole pixels the picture is its own copy: prepared as it is.
  const bool asItIs = dst.x == static_cast<float>(x0) && dst.y == static_cast<float>(y0) &&
                      dst.width == static_cast<float>(src->width()) && dst.height == static_cast<float>(src->height()) &&
                      uv == Rect{0, 0, 1, 1};
  if (w <= 0 || h <= 0 || (oneToOne && !asItIs) || static_cast<long long>(w) * h > kMaxScaledPixels) {
    painter.DrawTexture(dst, *src, tint, uv);
    return;
  }
  const float fx = dst.x - x0, fy = dst.y - y0;
  const Texture* key = src.get();
  auto it = std::find_if(_scaled.begin(), _scaled.end(), [&](const Scaled& s) {
    return s.key == key && s.width == w && s.height == h && s.fx == fx && s.fy == fy && s.dw == dst.width &&
           s.dh == dst.height && s.uv == uv && s.source.lock() == src;
  });
  if (it == _scaled.end()) {
    // A copy pays only if the same rectangle comes again: the first time it
    // is drawn directly and remembered, the second time it is copied.
    auto seen = std::find_if(_missed.begin(), _missed.end(), [&](const Missed& m) {
      return m.key == key && m.width == w && m.height == h && m.fx == fx && m.fy == fy && m.dw == dst.width &&
             m.dh == dst.height && m.uv == uv && m.source.lock() == src;
    });
    if (seen == _missed.end()) {
      if (_missed.size() >= kMaxMissed) _missed.erase(_missed.begin());
      _missed.push_back({src, key, w, h, fx, fy, dst.width, dst.height, uv, _frame});
      painter.DrawTexture(dst, *src, tint, uv);
      return;
    }
    _missed.erase(seen);
    Scaled s{src, key, ~0ull, w, h, fx, fy, dst.width, dst.height, uv, {}, 0};
    it = _scaled.insert(_scaled.end(), std::move(s));
  }
  it->used = _frame;
  if (it->version != src->version()) {
    // A picture that changed in two frames running (a camera image, a video)
    // would be copied every frame for nothing: draw it directly until it rests.
    it->live = it->rebuilt >= _frame - 1;
    it->rebuilt = _frame;
    it->version = src->version();
    if (it->live) {
      it->picture = {};
    } else if (asItIs) {
      it->picture = PreparedPicture(*src);
    } else {
      // An opaque source stays RGB8, so its copy holds the same values a
      // blit of it gives; cleared: transparent (or black for RGB8, all covered).
      Texture scaled(w, h, src->format());
      Painter(scaled).DrawTexture({fx, fy, dst.width, dst.height}, *src, Color::White(), uv);
      it->picture = PreparedPicture(scaled);
    }
  } else if (it->live && it->rebuilt < _frame - 1) {  // at rest again: copy it once more
    it->live = false;
    it->version = ~0ull;
    DrawScaled(painter, dst, src, tint, uv);
    return;
  }
  if (it->live) {
    painter.DrawTexture(dst, *src, tint, uv);
    return;
  }
  painter.DrawPrepared(x0, y0, it->picture, tint);
}

void TextureCache::EndFrame() {
  ++_frame;
  auto stale = [&](const auto& e) { return e.source.expired() || _frame - e.used > kKeepFrames; };
  std::erase_if(_premul, stale);
  std::erase_if(_scaled, stale);
  std::erase_if(_missed, [&](const Missed& m) { return m.source.expired() || _frame - m.frame > 2; });
}

}  // namespace engine
