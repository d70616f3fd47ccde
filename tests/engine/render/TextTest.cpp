/*
 * Draws short strings onto a black 300 × 200 target and judges them by the count, bounds and sum
 * of the ink they leave. The fixture clears the target before each drawing but not after, so a
 * test can go on to read single pixels from the last one. Layout, measuring and fitting are
 * checked as numbers, often one result against another, so few expectations depend on exact glyph
 * shapes. Heights count upwards: text at the top of a rectangle has the larger y. The missing-font
 * test builds its own renderer, since the fixture refuses to run without a font.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/render/Text.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace engine;
using engine::testing::Ink;
using engine::testing::InkOf;

namespace {

const Color kBg = Color::Black();

struct TextFixture : ::testing::Test {
  TextRenderer text{TextRenderer::DefaultFontDir()};
  Texture target{300, 200};

  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so a machine without the font gives one clear
    // message rather than many odd measurements.
    ASSERT_TRUE(text.Available()) << "DejaVu Sans missing (fonts-dejavu-core)";
    target.Fill(kBg);
  }
  Ink Draw(Rect r, std::string_view s, TextStyle style) {
    // Ink is whatever differs from the background, so remains of an earlier drawing would be
    // counted as well.
    target.Fill(kBg);
    text.Draw(target, r, s, style);
    return InkOf(target, kBg);
  }
  static TextStyle White(float size, TextAnchor a = TextAnchor::UpperLeft, bool wrap = true) {
    TextStyle s;
    s.size = size;
    s.color = Color::White();
    s.alignment = a;
    s.wrap = wrap;
    return s;
  }
};

}  // namespace

TEST_F(TextFixture, InkStaysInsideItsRectangleEvenWhenTheTextOverflows) {
  const Rect r{40, 30, 100, 40};
  struct Case {
    const char* what;
    const char* text;
    bool wrap;
  } cases[] = {
      {"short line", "Hello", true},
      {"long line, no wrap", "A sentence far wider than the box it sits in", false},
      {"many wrapped lines, taller than the box", "one two three four five six seven eight nine ten", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ink ink = Draw(r, c.text, White(24, TextAnchor::MiddleCenter, c.wrap));
    EXPECT_GT(ink.count, 50);
    EXPECT_GE(ink.x0, 40);
    // Ink bounds are inclusive: the last column inside is 40 + 100 - 1 = 139, and the last row 30
    // + 40 - 1 = 69.
    EXPECT_LE(ink.x1, 139);
    EXPECT_GE(ink.y0, 30);
    EXPECT_LE(ink.y1, 69);
  }
}

TEST_F(TextFixture, AlignmentPlacesTheBlockInTheRectangle) {
  const Rect r{20, 20, 260, 160};  // centre (150, 100)
  struct Case {
    TextAnchor anchor;
    // The high side means right for a column and up for a row, so an upper anchor is row 1 and is
    // checked by its largest y.
    int column, row;  // -1 low, 0 middle, +1 high side
  } cases[] = {
      {TextAnchor::UpperLeft, -1, 1},   {TextAnchor::UpperCenter, 0, 1},  {TextAnchor::UpperRight, 1, 1},
      {TextAnchor::MiddleLeft, -1, 0},  {TextAnchor::MiddleCenter, 0, 0}, {TextAnchor::MiddleRight, 1, 0},
      {TextAnchor::LowerLeft, -1, -1},  {TextAnchor::LowerCenter, 0, -1}, {TextAnchor::LowerRight, 1, -1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    Ink ink = Draw(r, "Seal", White(30, c.anchor));
    // Without ink the bounds mean nothing, so the position checks below need this to hold first.
    ASSERT_GT(ink.count, 0);
    if (c.column < 0) {
      EXPECT_LE(ink.x0, 24);
    }
    if (c.column == 0) {
      EXPECT_NEAR(ink.cx(), 150, 4);
    }
    if (c.column > 0) {
      EXPECT_GE(ink.x1, 275);
    }
    if (c.row > 0) {
      // The rectangle ends at y = 180, and the ink may stop ten pixels short of it. A line keeps
      // room above and below its letters, so the limits are looser here than across.
      EXPECT_GE(ink.y1, 170);
    }
    if (c.row == 0) {
      EXPECT_NEAR(ink.cy(), 100, 6);
    }
    if (c.row < 0) {
      EXPECT_LE(ink.y0, 30);
    }
  }
}

TEST_F(TextFixture, WrappingBreaksAtSpacesIntoSeveralLines) {
  const std::string words = "The seal is tangled in an old fishing net";
  const Rect r{10, 10, 120, 180};
  Ink wrapped = Draw(r, words, White(20));
  // The width of 120 is the rectangle's own, so the lines examined here are broken at the same
  // width as the ones just drawn.
  TextLayout layout = text.Layout(words, White(20), 120);
  ASSERT_GE(layout.lines.size(), 3u);
  for (auto& line : layout.lines) {
    EXPECT_LE(line.width, 120.5f);
    // begin and end are byte positions in words, not letters, and the view borrows from that
    // string.
    std::string_view s(words.data() + line.begin, line.end - line.begin);
    EXPECT_FALSE(s.empty());
    // The space at a break belongs to neither line; kept, it would shift centred or right-aligned
    // text.
    EXPECT_NE(s.front(), ' ');
    EXPECT_NE(s.back(), ' ');
  }
  Ink single = Draw({10, 10, 280, 180}, "The seal", White(20));
  EXPECT_GT(wrapped.y1 - wrapped.y0, 2.5f * (single.y1 - single.y0));

  // With wrapping off the width is ignored, however narrow it is.
  EXPECT_EQ(text.Layout(words, White(20, TextAnchor::UpperLeft, false), 120).lines.size(), 1u);
  EXPECT_EQ(text.Layout("one\ntwo\n\nfour", White(20), 1000).lines.size(), 4u);  // newlines always break
  // a word wider than the box is broken inside it rather than overflowing
  for (auto& line : text.Layout("Chrząszczbrzmiwtrzcinie", White(20), 60).lines) EXPECT_LE(line.width, 60.5f);
}

TEST_F(TextFixture, PolishLettersHaveRealGlyphs) {
  const Rect r{0, 0, 300, 200};
  Ink letters = Draw(r, "ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ", White(28));
  EXPECT_GT(letters.count, 300);
  EXPECT_EQ(Draw(r, "  ", White(28)).count, 0);
  EXPECT_GT(Draw(r, "ąę", White(28)).count, 40);
  // The ogonek adds ink to the plain letter, and the result is no missing-glyph box.
  const float a = Draw(r, "a", White(40)).sum, aOgonek = Draw(r, "ą", White(40)).sum;
  EXPECT_GT(aOgonek, a * 1.05f);
  target.Fill(kBg);
  text.Draw(target, r, "ą", White(40));
  // A copy is needed because the same target is cleared and drawn on again for the missing-glyph
  // box.
  Texture withOgonek = target;
  target.Fill(kBg);
  // The two bytes decode as 0x0D × 64 + 0x38 = 0x378.
  text.Draw(target, r, "\xCD\xB8", White(40));  // U+0378, unassigned: the missing-glyph box
  int differing = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) differing += !(withOgonek.GetPixel(x, y) == target.GetPixel(x, y));
  EXPECT_GT(differing, 50);
}

TEST_F(TextFixture, ColourAlphaAndBoldShowInTheInk) {
  const Rect r{0, 0, 300, 200};
  TextStyle s = White(40);
  s.color = {1, 0, 0, 0.5f};
  Draw(r, "Wow", s);
  float maxR = 0, maxG = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      maxR = std::max(maxR, target.GetPixel(x, y).r);
      maxG = std::max(maxG, target.GetPixel(x, y).g);
    }
  // Full coverage of red at alpha 0.5 over black gives 0.5. The maximum is taken because pixels at
  // a letter's edge are only partly covered and darker.
  EXPECT_NEAR(maxR, 0.5f, 0.02f);
  EXPECT_EQ(maxG, 0);

  TextStyle bold = White(40);
  bold.bold = true;
  EXPECT_TRUE(text.Available(true));
  // The sum weighs ink by brightness, so thicker strokes show even where the letters take up much
  // the same area.
  EXPECT_GT(Draw(r, "Wow", bold).sum, Draw(r, "Wow", White(40)).sum * 1.2f);
}

TEST_F(TextFixture, MeasureGrowsWithSizeTextAndLineSpacing) {
  const Vec2 small = text.Measure("Great", White(20)), big = text.Measure("Great", White(40));
  EXPECT_GT(small.x, 20);
  EXPECT_NEAR(big.x / small.x, 2.0f, 0.15f);
  EXPECT_GT(text.Measure("Great job", White(20)).x, small.x);
  TextStyle spaced = White(20);
  spaced.lineSpacing = 2;
  // Three lines: spacing 2 adds exactly the two line gaps once more.
  const float one = text.Measure("a", White(20)).y;
  const float single = text.Measure("a\nb\nc", White(20)).y, doubled = text.Measure("a\nb\nc", spaced).y;
  EXPECT_GT(single, 2.5f * one * 0.8f);
  // If one line is 24 high and three are 72, doubled spacing should give 120: 120 - 72 = 48, the
  // same as 72 - 24.
  EXPECT_NEAR(doubled - single, single - one, 1.0f);
}

TEST_F(TextFixture, BestFitShrinksUntilTheTextFits) {
  const std::string words = "Thank you for rescuing all the animals of the sea";
  TextStyle s = White(60, TextAnchor::MiddleCenter);
  s.bestFit = true;
  s.minSize = 8;
  const float fitted = text.FitSize(words, s, {200, 60});
  EXPECT_LT(fitted, 60);
  EXPECT_GE(fitted, 8);
  TextStyle at = s;
  at.size = fitted;
  EXPECT_LE(text.Layout(words, at, 200).height, 60.5f);
  // One size more must overflow in height or width. Together with the check above this shows the
  // size is the largest that fits, not merely a small one that does.
  at.size = fitted + 1;
  TextLayout bigger = text.Layout(words, at, 200);
  EXPECT_TRUE(bigger.height > 60.5f || bigger.width > 200.5f);
  EXPECT_EQ(text.FitSize("Hi", s, {200, 100}), 60);  // already fits: unchanged
}

TEST(Text, MissingFontLogsOnceAndDrawsNothing) {
  engine::testing::ScratchFolder empty;
  // The capture starts before the renderer is made, so a message is counted whether it comes from
  // the constructor or the first drawing.
  LogCapture log;
  TextRenderer text(empty.path().string());
  Texture t(50, 50);
  t.Fill(kBg);
  text.Draw(t, {0, 0, 50, 50}, "Hello", 20, Color::White());
  // The second drawing shows that the failure is remembered: the log must still hold one message.
  text.Draw(t, {0, 0, 50, 50}, "again", 20, Color::White());
  EXPECT_FALSE(text.Available());
  EXPECT_EQ(InkOf(t, kBg).count, 0);
  EXPECT_EQ(log.Count("font not found"), 1);
  EXPECT_EQ(text.Measure("Hello", {}).x, 0);
}

TEST_F(TextFixture, MalformedUtf8DrawsReplacementsWithoutFaults) {
  // In turn: a lead byte followed by a space, a four-byte sequence cut after two, two bytes that
  // never occur in UTF-8, and a sequence cut off by the end of the string. The space before "end"
  // also stops the compiler from reading its e as another hex digit.
  const char bad[] = "ok \xC5 \xF0\x9F \xFF\xFE end\xE2\x82";
  Ink ink = Draw({0, 0, 300, 200}, bad, White(20));
  EXPECT_GT(ink.count, 20);
}
