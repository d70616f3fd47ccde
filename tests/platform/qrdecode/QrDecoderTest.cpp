#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "platform/qrdecode/QrDecoder.h"
#include "platform/qrdecode/QrDraw.h"

using namespace platform::qrdecode;

namespace {

constexpr const char* kCode = "Kx7pQ2mZr9TbW4nL";  // the shape of a printed code: 16 letters and digits

// An RGBA picture, rows bottom first like a texture.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> px;
  std::uint8_t* at(int x, int y) { return px.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

Picture FromTexture(const engine::Texture& t) {
  Picture p{t.width(), t.height(), std::vector<std::uint8_t>(t.data(), t.data() + t.byteSize())};
  return p;
}

// The code drawn in the middle of a grey picture, turned by a multiple of 90
// degrees counter-clockwise, with an optional keystone (the top edge
// narrower than the bottom by that fraction) and colours swapped.
Picture Scene(int quarterTurns, float keystone, bool inverted) {
  auto code = DrawQrCode(kCode, 6, 4);
  const int side = code->width();
  Picture p{400, 400, std::vector<std::uint8_t>(400 * 400 * 4, 0)};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // picture coordinates about the centre, y up
      float u = x + 0.5f - 200, v = y + 0.5f - 200;
      for (int k = 0; k < quarterTurns; ++k) {  // undo the turn
        float t = u;
        u = v;
        v = -t;
      }
      // keystone: rows higher up are narrower
      float scale = 1 - keystone * (v / side + 0.5f);
      u /= scale;
      int cx = static_cast<int>(std::floor(u + side / 2.0f));
      int cy = static_cast<int>(std::floor(v + side / 2.0f));
      std::uint8_t lum = 160;
      if (cx >= 0 && cy >= 0 && cx < side && cy < side) lum = code->data()[(cy * side + cx) * 4];
      if (inverted) lum = static_cast<std::uint8_t>(255 - lum);
      auto* q = p.at(x, y);
      q[0] = q[1] = q[2] = lum;
      q[3] = 255;
    }
  return p;
}

// Both decoders behind the port keep its contract: zxing on the desktop,
// ZBar alone in the browser build.
struct DecoderKind {
  const char* name;
  QrDecoderPtr (*make)(const DecoderOptions&);
};

void PrintTo(const DecoderKind& kind, std::ostream* os) { *os << kind.name; }

struct EveryDecoder : ::testing::TestWithParam<DecoderKind> {
  QrDecoderPtr Make(const DecoderOptions& options = {}) const { return GetParam().make(options); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(QrDecoder, EveryDecoder,
                         ::testing::Values(DecoderKind{"Zxing", CreateZxingDecoder}, DecoderKind{"Zbar", CreateZbarDecoder}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(EveryDecoder, ReadsTheDrawnCodeInEveryPose) {
  struct Case {
    const char* what;
    int quarterTurns;
    float keystone;
    bool inverted;
  } cases[] = {
      {"upright", 0, 0, false},
      {"turned 90 degrees", 1, 0, false},
      {"turned 180 degrees", 2, 0, false},
      {"turned 270 degrees", 3, 0, false},
      {"light on dark: found by the inverted retry", 0, 0, true},
      {"seen at a slant (top 15% narrower)", 0, 0.15f, false},
      {"at a slant and turned", 1, 0.15f, false},
  };
  auto decoder = Make();
  for (const auto& c : cases) {
    Picture p = Scene(c.quarterTurns, c.keystone, c.inverted);
    EXPECT_EQ(decoder->Decode(p.px.data(), p.width, p.height, RowOrder::BottomFirst),
              std::optional<std::string>(kCode))
        << c.what;
  }
}

TEST_P(EveryDecoder, TheInvertedPictureNeedsTheRetry) {
  Picture p = Scene(0, 0, true);
  auto noRetry = Make({.tryRotate = true, .tryInverted = false, .tryHarder = true});
  EXPECT_EQ(noRetry->Decode(p.px.data(), p.width, p.height), std::nullopt);
}

TEST_P(EveryDecoder, RowOrderIsHonoured) {
  // The same upright picture stored top row first reads the same.
  Picture bottomFirst = Scene(0, 0, false);
  Picture topFirst = bottomFirst;
  const std::size_t row = static_cast<std::size_t>(topFirst.width) * 4;
  for (int y = 0; y < topFirst.height; ++y)
    std::copy_n(bottomFirst.px.data() + y * row, row,
                topFirst.px.data() + (topFirst.height - 1 - y) * row);
  auto decoder = Make();
  EXPECT_EQ(decoder->Decode(topFirst.px.data(), topFirst.width, topFirst.height, RowOrder::TopFirst),
            std::optional<std::string>(kCode));
  // Told the wrong order, the decoder sees the code mirrored, which a reader
  // of printed codes must not accept.
  EXPECT_EQ(decoder->Decode(topFirst.px.data(), topFirst.width, topFirst.height, RowOrder::BottomFirst),
            std::nullopt);
}

TEST_P(EveryDecoder, FindsNothingInNoiseOrAPlainPicture) {
  std::mt19937 rng(7);
  Picture noise{320, 240, std::vector<std::uint8_t>(320 * 240 * 4)};
  for (auto& b : noise.px) b = static_cast<std::uint8_t>(rng());
  Picture grey{320, 240, std::vector<std::uint8_t>(320 * 240 * 4, 128)};
  auto decoder = Make();
  EXPECT_EQ(decoder->Decode(noise.px.data(), noise.width, noise.height), std::nullopt);
  EXPECT_EQ(decoder->Decode(grey.px.data(), grey.width, grey.height), std::nullopt);
}

TEST_P(EveryDecoder, Utf8TextComesBackAsUtf8) {
  const std::string text = "Żółw morski";  // Polish letters: the code holds UTF-8 bytes
  auto code = DrawQrCode(text, 6, 4);
  ASSERT_TRUE(code);
  Picture p = FromTexture(*code);
  EXPECT_EQ(Make()->Decode(p.px.data(), p.width, p.height), std::optional<std::string>(text));
}

TEST_P(EveryDecoder, AnEmptyPictureIsAnError) {
  EXPECT_THROW(Make()->Decode(nullptr, 10, 10), std::invalid_argument);
  std::uint8_t px[4] = {};
  EXPECT_THROW(Make()->Decode(px, 0, 1), std::invalid_argument);
}

TEST(QrDecoder, TheFactoryServesTheGameAndIsPutBack) {
  {
    ScopedDecoderFactory scoped([](const DecoderOptions&) {
      return std::make_shared<FunctionDecoder>(
          [](const std::uint8_t*, int w, int h, RowOrder) { return std::to_string(w) + "x" + std::to_string(h); });
    });
    std::uint8_t px[4 * 6] = {};
    EXPECT_EQ(CreateDecoder()->Decode(px, 3, 2), std::optional<std::string>("3x2"));
  }
  // zxing again: a plain picture holds no code
  std::vector<std::uint8_t> px(64 * 64 * 4, 255);
  EXPECT_EQ(CreateDecoder()->Decode(px.data(), 64, 64), std::nullopt);
}

TEST(QrDraw, DrawsTheCodeUprightWithItsQuietZone) {
  auto m = EncodeQr(kCode);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->size, 25);  // 16 bytes at level M need version 2
  auto tex = DrawQrCode(kCode, 4, 4);
  ASSERT_EQ(tex->width(), (25 + 8) * 4);
  // The finder patterns sit top left, top right and bottom left as printed:
  // the top-left module is dark, the bottom-right corner module is light.
  auto dark = [&](int mx, int myFromTop) {
    int x = (mx + 4) * 4 + 1, yTop = (myFromTop + 4) * 4 + 1;
    return tex->GetPixel(x, tex->height() - 1 - yTop).r < 0.5f;
  };
  EXPECT_TRUE(dark(0, 0));
  EXPECT_TRUE(dark(24, 0));
  EXPECT_TRUE(dark(0, 24));
  EXPECT_FALSE(dark(24, 24) && dark(23, 23) && dark(22, 22));  // no finder bottom right
  EXPECT_EQ(tex->GetPixel(1, 1), engine::Color::White());     // quiet zone
  EXPECT_EQ(DrawQrCode(std::string(4000, 'x')), nullptr);       // too long for any QR code
}
