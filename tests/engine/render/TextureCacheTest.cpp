#include <gtest/gtest.h>

#include <memory>

#include "engine/render/Painter.h"
#include "engine/render/TextureCache.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace engine;
using engine::testing::BytesOf;
using engine::testing::Near;

namespace {

TexturePtr Sprite() {
  return std::make_shared<Texture>(engine::testing::SpriteFromRows({
      "......--oooooooooo--......",
      "...-oooooooooooooooooo-...",
      "-ooooooooooooooooooooooo-.",
      "oooooooo--.-.-.-oooooooooo",
      "-ooooooooooooooooooooooo-.",
      "...-oooooooooooooooooo-...",
      "......--oooooooooo--......",
  }));
}

// An opaque target with see-through patches, as a screen is once a
// translucent panel's hole or an unfilled strip shows.
Texture Below() {
  Texture t(64, 40);
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x)
      t.SetPixel(x, y, Color::Bytes((x * 9) % 256, (y * 13) % 256, 120, (x / 4 + y / 5) % 5 == 0 ? 100 : 255));
  return t;
}

}  // namespace

// A still picture drawn through the cache, frame after frame: the first draw
// is the direct blit; from the second on it comes from the prepared copy and
// is, byte for byte, the copy scaled once then blitted one to one (a picture
// at its own size on whole pixels: the direct blit itself), and near the
// direct blit.
TEST(TextureCache, StillPicturesDrawFromTheirCopyAsTheCopyItselfWouldBlit) {
  struct Case {
    const char* what;
    Rect dst, uv;
    Color tint;
    bool clipped;
  } cases[] = {
      {"at its own size on whole pixels", {7, 5, 26, 7}, {0, 0, 1, 1}, Color::White(), false},
      {"at its own size, faded", {7, 5, 26, 7}, {0, 0, 1, 1}, {1, 1, 1, 0.55f}, false},
      {"at its own size half off the target", {-13, 36, 26, 7}, {0, 0, 1, 1}, Color::White(), false},
      {"scaled up off the pixel grid", {3.3f, 2.6f, 50.5f, 21}, {0, 0, 1, 1}, Color::White(), false},
      {"scaled down, coloured", {10, 10, 17, 5}, {0, 0, 1, 1}, {0.2f, 0.6f, 1, 0.8f}, false},
      {"a mirrored part, scaled", {1, 1, 40, 30}, {0.75f, 0, -0.5f, 1}, Color::White(), false},
      {"scaled and clipped", {3.3f, 2.6f, 50.5f, 21}, {0, 0, 1, 1}, Color::White(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TexturePtr src = Sprite();
    const bool asItIs = c.dst.width == src->width() && c.dst.height == src->height();
    auto clip = [&](Painter& p) {
      if (c.clipped) p.SetClip(PixelBounds{12, 6, 40, 20});
    };
    Texture direct = Below();
    {
      Painter p(direct);
      clip(p);
      p.DrawTexture(c.dst, *src, c.tint, c.uv);
    }
    Texture fromCopy = Below();
    if (asItIs) {
      fromCopy = direct;
    } else {
      const int x0 = static_cast<int>(std::ceil(c.dst.x - 0.5)), y0 = static_cast<int>(std::ceil(c.dst.y - 0.5));
      const int w = static_cast<int>(std::ceil(c.dst.x + c.dst.width - 0.5)) - x0;
      const int h = static_cast<int>(std::ceil(c.dst.y + c.dst.height - 0.5)) - y0;
      Texture copy(w, h);
      Painter(copy).DrawTexture({c.dst.x - x0, c.dst.y - y0, c.dst.width, c.dst.height}, *src, Color::White(), c.uv);
      Painter p(fromCopy);
      clip(p);
      p.DrawTexture({static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(w), static_cast<float>(h)},
                    copy, c.tint);
    }
    for (int y = 0; y < direct.height(); ++y)
      for (int x = 0; x < direct.width(); ++x)
        ASSERT_TRUE(Near(fromCopy.GetPixel(x, y), direct.GetPixel(x, y), 2.5f / 255)) << x << "," << y;

    TextureCache cache;
    for (int frame = 0; frame < 4; ++frame) {
      SCOPED_TRACE(frame);
      Texture target = Below();
      Painter p(target);
      clip(p);
      cache.DrawScaled(p, c.dst, src, c.tint, c.uv);
      cache.EndFrame();
      ASSERT_EQ(BytesOf(target), BytesOf(frame == 0 ? direct : fromCopy));
    }
    EXPECT_EQ(cache.size(), 1u);
  }
}

// A picture drawn at its own size follows its source's applies: changed but
// not applied it still shows the old picture, applied the new one, changed
// every frame (a video) the current one each frame, and at rest again it is
// copied again; once the source is freed its copy goes.
TEST(TextureCache, CopiesAtTheSourcesSizeFollowItsApplies) {
  TexturePtr src = Sprite();
  TextureCache cache;
  const Rect dst{7, 5, 26, 7};
  auto drawn = [&] {
    Texture target = Below();
    Painter p(target);
    cache.DrawScaled(p, dst, src, Color::White(), {0, 0, 1, 1});
    cache.EndFrame();
    return BytesOf(target);
  };
  auto direct = [&] {
    Texture target = Below();
    Painter(target).DrawTexture(dst, *src);
    return BytesOf(target);
  };
  const auto first = direct();
  EXPECT_EQ(drawn(), first);
  EXPECT_EQ(drawn(), first);  // now from the copy
  src->SetPixel(12, 3, Color::Bytes(255, 0, 0));
  EXPECT_EQ(drawn(), first);  // not applied yet
  src->Apply();
  const auto red = direct();
  ASSERT_NE(red, first);
  EXPECT_EQ(drawn(), red);
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(frame);
    if (frame < 4) {  // a new picture every frame, then at rest
      src->SetPixel(frame, frame % 7, Color::Bytes(0, 255, frame * 60));
      src->Apply();
    }
    EXPECT_EQ(drawn(), direct());
  }
  src.reset();
  cache.EndFrame();
  EXPECT_EQ(cache.size(), 0u);
}
