// The camera decoders read a block as the picture's own bytes and make it
// opaque; that must give exactly what reading it as float colours and
// converting them gives, on made-up edge pictures and on real camera ones.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "game/qr/CustomQRCodeDecodeController.h"
#include "game/qr/QrBlockDecode.h"
#include "platform/camera/VirtualCameraFeed.h"

using namespace kelvorn;
using engine::Texture;
using engine::TextureFormat;

namespace {

struct Rect {
  int x, y, w, h;
};

// Both paths over the same rectangle; the byte path's buffer holds the whole
// request, as the decoder's block does.
struct BothPaths {
  std::vector<Color32> floats, bytes;
  std::size_t count = 0;
};

BothPaths Read(const Texture& t, Rect r) {
  BothPaths out;
  const auto colours = t.GetPixels(r.x, r.y, r.w, r.h);
  out.floats.resize(colours.size());
  CustomQRCodeDecodeController::ToColor32(colours, out.floats.data());
  std::vector<Color32> block(static_cast<std::size_t>(std::max(0, r.w)) * std::max(0, r.h));
  out.count = t.GetPixelBytes(r.x, r.y, r.w, r.h, AsBytes(block));
  block.resize(out.count);
  MakeOpaque(block);
  out.bytes = std::move(block);
  return out;
}

// Every channel byte 0..255 in each of red, green and blue (in different
// orders, so channels cannot be swapped unseen), and alphas of 0, 1, 127,
// 128, 254, 255 in the rows: the byte path must still give 255.
Texture EdgePicture(TextureFormat format) {
  Texture t(256, 6, format);
  const std::uint8_t alphas[] = {0, 1, 127, 128, 254, 255};
  const int ch = t.channels();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 256; ++x) {
      std::uint8_t* p = t.data() + (static_cast<std::size_t>(y) * 256 + x) * ch;
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(255 - x);
      p[2] = static_cast<std::uint8_t>((x * 7 + y * 40) & 255);
      if (ch == 4) p[3] = alphas[y];
    }
  return t;
}

}  // namespace

TEST(BlockSample, BytePathEqualsFloatPathOnEdgeValuesAndEdgeRectangles) {
  const struct Case {
    const char* what;
    TextureFormat format;
    Rect rect;
    std::size_t pixels;  // after clamping to the 256 x 6 picture
  } cases[] = {
      {"whole RGBA picture: every byte, alpha 0 to 255", TextureFormat::RGBA8, {0, 0, 256, 6}, 256 * 6},
      {"whole RGB picture reads opaque", TextureFormat::RGB8, {0, 0, 256, 6}, 256 * 6},
      {"inner block with odd sides", TextureFormat::RGBA8, {3, 1, 251, 3}, 251 * 3},
      {"clamped at the left and bottom", TextureFormat::RGBA8, {-5, -2, 20, 4}, 15 * 2},
      {"clamped at the right and top", TextureFormat::RGBA8, {250, 4, 20, 9}, 6 * 2},
      {"clamped RGB", TextureFormat::RGB8, {-1, 5, 300, 3}, 256 * 1},
      {"the last pixel alone", TextureFormat::RGBA8, {255, 5, 1, 1}, 1},
      {"entirely outside", TextureFormat::RGBA8, {300, 0, 10, 10}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Texture picture = EdgePicture(c.format);
    const BothPaths r = Read(picture, c.rect);
    EXPECT_EQ(r.count, c.pixels);
    ASSERT_EQ(r.floats.size(), c.pixels);
    ASSERT_EQ(r.bytes.size(), c.pixels);
    for (std::size_t i = 0; i < c.pixels; ++i) {
      ASSERT_EQ(r.bytes[i], r.floats[i]) << "pixel " << i << ": bytes " << int(r.bytes[i].r) << ","
                                         << int(r.bytes[i].g) << "," << int(r.bytes[i].b) << ","
                                         << int(r.bytes[i].a) << " floats " << int(r.floats[i].r) << ","
                                         << int(r.floats[i].g) << "," << int(r.floats[i].b) << ","
                                         << int(r.floats[i].a);
    }
  }
  // and the bytes really are the picture's: truncation did not lose a step
  const BothPaths whole = Read(EdgePicture(TextureFormat::RGBA8), {0, 0, 256, 1});
  for (int x = 0; x < 256; ++x)
    EXPECT_EQ(whole.bytes[x], (Color32{std::uint8_t(x), std::uint8_t(255 - x), std::uint8_t(x * 7 & 255), 255}));
}

TEST(BlockSample, AReadThatDoesNotFitWritesNothing) {
  const Texture picture = EdgePicture(TextureFormat::RGBA8);
  std::vector<std::uint8_t> small(4 * 10 - 1, 7);
  EXPECT_EQ(picture.GetPixelBytes(0, 0, 10, 1, small), 0u);
  EXPECT_EQ(small, std::vector<std::uint8_t>(4 * 10 - 1, 7));
}

TEST(BlockSample, BytePathEqualsFloatPathOnCameraPictures) {
  // The centred square of a 1280 x 720 camera, as the decoder reads it, with
  // the card in poses that push channels to both ends.
  const struct Case {
    const char* what;
    platform::camera::CardSettings s;
  } cases[] = {
      {"plain card", {}},
      {"sensor noise", {.noise = 0.15f, .seed = 7}},
      {"overexposed: channels clipped at white", {.brightness = 0.6f, .contrast = 1.8f}},
      {"dark: channels clipped at black", {.brightness = -0.6f, .contrast = 0.5f}},
      {"inverted, turned and blurred", {.rotation = 30, .tiltX = 20, .blur = 2, .inverted = true}},
  };
  platform::camera::VirtualCameraFeed feed;
  feed.Play();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    feed.SetSettings(c.s);
    feed.Show("Kx7pQ2mZr9TbW4nL", "Seal");
    feed.Pump();
    ASSERT_EQ(feed.width(), 1280);
    const Rect square{280, 0, 720, 720};
    const auto colours = feed.GetPixels(square.x, square.y, square.w, square.h);
    std::vector<Color32> floats(colours.size());
    CustomQRCodeDecodeController::ToColor32(colours, floats.data());
    std::vector<Color32> bytes(720 * 720);
    ASSERT_EQ(feed.GetPixelBytes(square.x, square.y, square.w, square.h, AsBytes(bytes)), bytes.size());
    MakeOpaque(bytes);
    ASSERT_EQ(floats.size(), bytes.size());
    EXPECT_EQ(0, std::memcmp(floats.data(), bytes.data(), bytes.size() * sizeof(Color32)));
  }
}
