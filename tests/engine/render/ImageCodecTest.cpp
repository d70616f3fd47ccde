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

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void PutBig32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A real PNG whose header claims another size (with a valid checksum, so
// only the size is wrong).
std::vector<std::uint8_t> PngClaiming(std::uint32_t w, std::uint32_t h) {
  auto png = EncodePng(Sample(TextureFormat::RGBA8));
  PutBig32(png, 16, w);  // IHDR data starts after signature, length and type
  PutBig32(png, 20, h);
  PutBig32(png, 29, Crc32(&png[12], 17));
  return png;
}

// A real JPEG whose frame header claims another size.
std::vector<std::uint8_t> JpegClaiming(std::uint16_t w, std::uint16_t h) {
  auto jpeg = EncodeJpeg(Sample(TextureFormat::RGB8), 90);
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
      jpeg[i + 5] = h >> 8, jpeg[i + 6] = h & 0xFF;
      jpeg[i + 7] = w >> 8, jpeg[i + 8] = w & 0xFF;
      return jpeg;
    }
  ADD_FAILURE() << "no frame header in the encoder's JPEG";
  return jpeg;
}

// A small baseline JPEG whose Huffman table declares 272 codes, more than a
// table can hold: a decoder that trusts the counts reads past its table.
std::vector<std::uint8_t> JpegWithOversizedHuffmanTable() {
  std::vector<std::uint8_t> j = {0xFF, 0xD8};
  j.insert(j.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});  // one quantisation table of ones
  j.insert(j.end(), 64, 1);
  j.insert(j.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00});
  const std::size_t codes = 16 * 17;
  const std::size_t length = 2 + 1 + 16 + codes;
  j.insert(j.end(), {0xFF, 0xC4, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF),
                     0x00});
  j.insert(j.end(), 16, 17);
  for (std::size_t i = 0; i < codes; ++i) j.push_back(static_cast<std::uint8_t>(i));
  j.insert(j.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  j.insert(j.end(), 64, 0x5A);
  j.insert(j.end(), {0xFF, 0xD9});
  return j;
}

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
  // Through the decoder that reads outside pictures: a PNG written top row first.
  Texture t = Sample(TextureFormat::RGB8);
  TexturePtr back = DecodeImage(EncodePng(t));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetPixel(0, 1), Color::Bytes(10, 20, 30));  // top left
  EXPECT_EQ(back->GetPixel(0, 0), Color::Bytes(255, 0, 0));   // bottom left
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

TEST(ImageCodec, HostilePicturesAreRefusedBeforeAnyPixelIsAllocated) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* logged;  // part of the reason given
  } cases[] = {
      {"JPEG with a Huffman table of 272 codes", JpegWithOversizedHuffmanTable(), "JPEG"},
      {"PNG claiming 60000 x 60000", PngClaiming(60000, 60000), "over the limit"},
      {"PNG claiming 2^31 - 1 x 2", PngClaiming(0x7FFFFFFF, 2), "PNG"},
      {"JPEG claiming 60000 x 60000", JpegClaiming(60000, 60000), "over the limit"},
      {"PNG 0 pixels wide", PngClaiming(0, 2), "PNG"},
      {"JPEG 0 pixels wide", JpegClaiming(0, 2), "JPEG"},
      {"JPEG 0 pixels high", JpegClaiming(3, 0), "JPEG"},
      {"BMP", Bytes(std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 30)),
       "not a PNG or JPEG"},
      {"binary PPM", Bytes(std::string("P6\n1 1\n255\n\xff\0\0", 14)), "not a PNG or JPEG"},
      {"GIF", Bytes("GIF89a\x01\0\x01\0\0\0\0;"), "not a PNG or JPEG"},
      {"PNG cut after its header", [] {
         auto png = EncodePng(Sample(TextureFormat::RGBA8));
         png.resize(40);
         return png;
       }(), "PNG"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    Texture kept(2, 2);
    kept.Fill(Color::White());
    EXPECT_FALSE(DecodeImageInto(kept, c.bytes));
    EXPECT_EQ(kept.width(), 2);
    EXPECT_EQ(kept.GetPixel(1, 1), Color::White());
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged));
  }
}

TEST(ImageCodec, ThePixelLimitIsASetting) {
  Texture big(100, 50, TextureFormat::RGB8);
  big.Fill(Color::Bytes(1, 2, 3));
  for (auto bytes : {EncodePng(big), EncodeJpeg(big, 90)}) {
    LogCapture log;
    EXPECT_NE(DecodeImage(bytes, ImageLimits{5000}), nullptr);  // exactly the limit
    EXPECT_EQ(DecodeImage(bytes, ImageLimits{4999}), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "100 x 50 pixels is over the limit of 4999"));
  }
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

// Pictures start cleared, and so does every resize; one made for a caller
// that writes all of it has its size and takes what is written; copies keep
// every byte.
TEST(Texture, NewAndResizedPicturesAreClearedUnlessMadeToBeOverwritten) {
  auto allZero = [](const Texture& t) {
    for (std::size_t i = 0; i < t.byteSize(); ++i)
      if (t.data()[i] != 0) return false;
    return true;
  };
  Texture t(5, 3, TextureFormat::RGB8);
  EXPECT_EQ(t.byteSize(), 45u);
  EXPECT_TRUE(allZero(t));
  t.Fill(Color::White());
  t.Resize(9, 4);  // larger than before: the new bytes too
  EXPECT_EQ(t.byteSize(), 108u);
  EXPECT_TRUE(allZero(t));
  t.Fill(Color::White());
  t.Reformat(6, 6, TextureFormat::RGBA8);
  EXPECT_TRUE(allZero(t));

  Texture unset(7, 2, TextureFormat::RGBA8, Unset{});
  EXPECT_EQ(unset.width(), 7);
  EXPECT_EQ(unset.height(), 2);
  EXPECT_EQ(unset.byteSize(), 56u);
  unset.Fill(Color::Bytes(10, 20, 30, 40));
  const auto copy = unset.Copy();
  EXPECT_EQ(std::vector<std::uint8_t>(copy->data(), copy->data() + copy->byteSize()),
            std::vector<std::uint8_t>(unset.data(), unset.data() + unset.byteSize()));
  EXPECT_EQ(copy->GetPixel(6, 1), Color::Bytes(10, 20, 30, 40));
}
