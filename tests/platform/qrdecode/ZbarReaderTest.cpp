// ZBar as the decoder's second reader: the stored bytes, the code's centre,
// and whether it was seen in a mirror, at every angle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "platform/qrdecode/QrDraw.h"
#include "platform/qrdecode/ZbarReader.h"

using namespace platform::qrdecode;

namespace {

// The code's modules, 5 pixels each with a quiet zone of 4, turned by quarter
// turns and mirrored as asked, its top-left quiet corner at x0, y0 of g.
void Draw(GreyImage& g, std::string_view text, int x0, int y0, int quarterTurns, bool mirrored) {
  const auto m = *EncodeQr(text);
  const int n = m.size;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int sx = mirrored ? n - 1 - x : x, sy = y;
      for (int k = 0; k < quarterTurns; ++k) std::tie(sx, sy) = std::pair(sy, n - 1 - sx);
      if (!m.Dark(sx, sy)) continue;
      for (int dy = 0; dy < 5; ++dy)
        for (int dx = 0; dx < 5; ++dx)
          g.px[std::size_t(y0 + 20 + y * 5 + dy) * g.width + x0 + 20 + x * 5 + dx] = 0;
    }
}

GreyImage White(int w, int h) { return {w, h, std::vector<std::uint8_t>(std::size_t(w) * h, 255)}; }

}  // namespace

TEST(ZbarReader, GivesTheBytesTheCentreAndTheMirror) {
  const std::string text = "Kx7pQ2mZr9TbW4nL";
  const int side = (EncodeQr(text)->size + 8) * 5;
  for (bool mirrored : {false, true})
    for (int turns = 0; turns < 4; ++turns) {
      GreyImage g = White(400, 300);
      Draw(g, text, 150, 60, turns, mirrored);
      const auto codes = ReadWithZbar(g);
      ASSERT_EQ(codes.size(), 1u) << "turns " << turns << " mirrored " << mirrored;
      EXPECT_EQ(codes[0].bytes, text);
      EXPECT_EQ(codes[0].mirrored, mirrored) << "turns " << turns;
      EXPECT_NEAR(codes[0].x, 150 + side / 2.0, 4) << "turns " << turns << " mirrored " << mirrored;
      EXPECT_NEAR(codes[0].y, 60 + side / 2.0, 4) << "turns " << turns << " mirrored " << mirrored;
    }
}

TEST(ZbarReader, ReadsEveryCodeAndNoneInAPlainPicture) {
  GreyImage g = White(600, 260);
  Draw(g, "Ab3dEf5gHi7jKl9M", 10, 10, 0, false);
  Draw(g, "Zz0yXw1vUt2sRq3P", 350, 10, 1, false);
  auto codes = ReadWithZbar(g);
  ASSERT_EQ(codes.size(), 2u);
  std::sort(codes.begin(), codes.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  EXPECT_EQ(codes[0].bytes, "Ab3dEf5gHi7jKl9M");
  EXPECT_EQ(codes[1].bytes, "Zz0yXw1vUt2sRq3P");
  EXPECT_TRUE(ReadWithZbar(White(300, 200)).empty());
}

TEST(ZbarReader, BytesComeBackAsStoredWithNoCharacterSetGuessed) {
  // Latin-1 bytes and UTF-8 ones: neither is converted.
  for (const std::string& text : {std::string("caf\xe9 na pla\xbf"), std::string("Żółw morski")}) {
    GreyImage g = White(400, 400);
    Draw(g, text, 60, 60, 0, false);
    const auto codes = ReadWithZbar(g);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].bytes, text);
  }
}
