#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "tests/engine/render/RenderTestSupport.h"

#include <stb/stb_image.h>

using namespace engine;
using engine::testing::Near;
using engine::testing::ScratchFolder;

namespace {

// 3 × 2 picture with a different colour in every pixel; row 0 is the bottom.
Texture Sample(TextureFormat format) {
  Texture t(3, 2, format);
  const Color colors[6] = {Color::Bytes(255, 0, 0, 255),   Color::Bytes(0, 255, 0, 128), Color::Bytes(0, 0, 255, 0),
                           Color::Bytes(10, 20, 30, 40),   Color::Bytes(200, 100, 50, 255),
                           Color::Bytes(255, 255, 255, 7)};
  for (int i = 0; i < 6; ++i) {
    Color c = colors[i];
    if (format == TextureFormat::RGB8) c.a = 1;
    t.SetPixel(i % 3, i / 3, c);
  }
  return t;
}

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(ImageCodec, PngRoundTripKeepsEveryPixelFormatAndOrientation) {
  ScratchFolder dir;
  for (TextureFormat format : {TextureFormat::RGBA8, TextureFormat::RGB8}) {
    SCOPED_TRACE(format == TextureFormat::RGBA8 ? "RGBA8" : "RGB8");
    Texture original = Sample(format);
    const std::string path = dir / "shot.png";
    ASSERT_TRUE(SavePng(original, path));
    TexturePtr back = LoadImageFile(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->height(), 2);
    EXPECT_EQ(back->format(), format);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(back->GetPixel(x, y), original.GetPixel(x, y)) << x << "," << y;
  }
}

TEST(ImageCodec, PngFilesStoreTheTopRowFirst) {
  // Read our file with the plain decoder, which hands rows over as stored.
  Texture t = Sample(TextureFormat::RGBA8);
  auto png = EncodePng(t);
  ASSERT_FALSE(png.empty());
  int w = 0, h = 0, n = 0;
  stbi_uc* rows = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(w, 3);
  ASSERT_EQ(h, 2);
  // First stored row is texture row 1 (the top): its first pixel is (10, 20, 30, 40).
  EXPECT_EQ(rows[0], 10);
  EXPECT_EQ(rows[1], 20);
  EXPECT_EQ(rows[3], 40);
  // Second stored row is texture row 0: red first.
  EXPECT_EQ(rows[12], 255);
  EXPECT_EQ(rows[13], 0);
  stbi_image_free(rows);
}

TEST(ImageCodec, AFilesFirstRowBecomesTheTopRow) {
  // A hand-written binary PPM, 2 × 2, rows top first: red green / blue white.
  std::string ppm = "P6\n2 2\n255\n";
  const unsigned char px[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  ppm.append(reinterpret_cast<const char*>(px), sizeof px);
  TexturePtr t = DecodeImage(Bytes(ppm));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->format(), TextureFormat::RGB8);
  EXPECT_EQ(t->GetPixel(0, 1), Color::Bytes(255, 0, 0));    // top left
  EXPECT_EQ(t->GetPixel(1, 1), Color::Bytes(0, 255, 0));    // top right
  EXPECT_EQ(t->GetPixel(0, 0), Color::Bytes(0, 0, 255));    // bottom left
  EXPECT_EQ(t->GetPixel(1, 0), Color::Bytes(255, 255, 255));
}

TEST(ImageCodec, JpegEncodesCloseToTheOriginalUpTheRightWay) {
  // Top half warm, bottom half a cool gradient; JPEG is lossy, so compare loosely.
  Texture t(64, 48, TextureFormat::RGBA8);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      t.SetPixel(x, y, y >= 24 ? Color{0.9f, 0.5f, 0.1f, 1} : Color{0.1f, 0.2f + x / 128.0f, 0.8f, 1});
  auto jpeg = EncodeJpeg(t, 90);
  ASSERT_GT(jpeg.size(), 2u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);  // start-of-image marker
  TexturePtr back = DecodeImage(jpeg);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->width(), 64);
  ASSERT_EQ(back->height(), 48);
  EXPECT_EQ(back->format(), TextureFormat::RGB8);
  double err = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      Color a = t.GetPixel(x, y), b = back->GetPixel(x, y);
      err += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    }
  EXPECT_LT(err / (64 * 48 * 3), 0.03);
  EXPECT_TRUE(Near(back->GetPixel(5, 40), {0.9f, 0.5f, 0.1f, 1}, 0.08f));  // top stays on top
  EXPECT_TRUE(Near(back->GetPixel(5, 5), {0.1f, 0.24f, 0.8f, 1}, 0.08f));
}

TEST(ImageCodec, JpegQualityTradesSizeForFidelity) {
  Texture t(64, 64, TextureFormat::RGB8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) t.SetPixel(x, y, {((x * 7 + y * 3) % 64) / 64.0f, (x ^ y) / 64.0f, y / 64.0f, 1});
  auto low = EncodeJpeg(t, 10), high = EncodeJpeg(t, 95);
  ASSERT_FALSE(low.empty());
  EXPECT_LT(low.size(), high.size());
  EXPECT_FALSE(EncodeJpeg(t, 500).empty());  // out-of-range quality is clamped, not refused
}

TEST(ImageCodec, BadInputGivesNothingAndAnError) {
  ScratchFolder dir;
  {
    std::ofstream(dir / "noise.png") << "this is not a picture";
  }
  struct Case {
    const char* what;
    std::function<TexturePtr()> load;
  } cases[] = {
      {"garbage bytes", [] { return DecodeImage(Bytes("\x89PNG\r\n\x1a\n garbage")); }},
      {"no bytes", [] { return DecodeImage({}); }},
      {"missing file", [&] { return LoadImageFile(dir / "absent.png"); }},
      {"file of garbage", [&] { return LoadImageFile(dir / "noise.png"); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_EQ(c.load(), nullptr);
    EXPECT_GE(log.CountLevel(LogLevel::Error), 1);
  }
  LogCapture log;
  EXPECT_TRUE(EncodeJpeg(Texture(0, 0)).empty());
  EXPECT_FALSE(SavePng(Texture(0, 0), dir / "empty.png"));
  EXPECT_FALSE(SavePng(Sample(TextureFormat::RGB8), dir / "no-such-folder/x.png"));
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 3);
}

TEST(ImageCodec, FailedDecodeIntoLeavesTheTextureAsItWas) {
  Texture t(2, 2);
  t.Fill(Color::White());
  EXPECT_FALSE(DecodeImageInto(t, Bytes("nope")));
  EXPECT_EQ(t.width(), 2);
  EXPECT_EQ(t.GetPixel(1, 1), Color::White());
  // and a good one takes the picture's size
  EXPECT_TRUE(DecodeImageInto(t, EncodePng(Sample(TextureFormat::RGBA8))));
  EXPECT_EQ(t.width(), 3);
  EXPECT_EQ(t.GetPixel(0, 0), Color::Bytes(255, 0, 0, 255));
}

TEST(Texture, ReadPixelsCopiesABlockClippedAndConverted) {
  Texture screen(4, 4, TextureFormat::RGBA8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) screen.SetPixel(x, y, Color::Bytes(x * 60, y * 60, 9, 100));
  Texture photo(3, 3, TextureFormat::RGB8);
  photo.Fill(Color::Black());
  photo.ReadPixels(screen, 2, 1, 5, 5, 1, 0);  // wider than either picture
  EXPECT_EQ(photo.GetPixel(1, 0), Color::Bytes(120, 60, 9));  // alpha dropped
  EXPECT_EQ(photo.GetPixel(2, 2), Color::Bytes(180, 180, 9));
  EXPECT_EQ(photo.GetPixel(0, 0), Color::Black());  // left of the destination corner: untouched

  Texture back(2, 2, TextureFormat::RGBA8);
  back.ReadPixels(photo, -1, 0, 3, 1, 0, 0);  // source corner off the left edge shifts the block
  EXPECT_EQ(back.GetPixel(0, 0), Color::Clear());
  EXPECT_EQ(back.GetPixel(1, 0), Color::Black());
  EXPECT_EQ(back.GetPixel(1, 1), Color::Clear());
}
