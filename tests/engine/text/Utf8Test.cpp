// Strict UTF-8: what is well formed, and caret steps by code point.

#include <gtest/gtest.h>

#include "engine/text/Utf8.h"

namespace {

namespace utf8 = engine::utf8;

TEST(Utf8, DecodesWellFormedTextAndRefusesTheRest) {
  struct Case {
    const char* what;
    std::string text;
    bool valid;
  } cases[] = {
      {"ASCII", "abc", true},
      {"Polish letters", "żółć", true},
      {"the largest code point", "\xF4\x8F\xBF\xBF", true},
      {"an overlong slash", "\xC0\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"a cut sequence", "\xC5", false},
      {"a lone continuation byte", "\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf8::IsValid(c.text), c.valid);
    // A text that fails IsValid must decode to an empty optional as a whole, not to its
    // well-formed part.
    EXPECT_EQ(utf8::Decode(c.text).has_value(), c.valid);
  }
  EXPECT_EQ(*utf8::Decode("zł"), (std::vector<char32_t>{U'z', U'ł'}));
  std::string out;
  // The three code points take 2, 3 and 4 bytes, so each multi-byte form is written once.
  for (char32_t cp : {U'ą', U'€', U'\U0001F40B'}) utf8::Append(out, cp);
  EXPECT_EQ(out, "ą€\U0001F40B");
  // Sanitize drops the ill-formed bytes and puts nothing in their place. The literal is split
  // because b is a hex digit and would otherwise join the escape before it.
  EXPECT_EQ(utf8::Sanitize("a\xC0\xAF" "b\xC5"), "ab");
}

TEST(Utf8, StepsByCodePoint) {
  const std::string s = "aż🐋";  // 1 + 2 + 4 bytes
  EXPECT_EQ(utf8::Next(s, 0), 1u);
  EXPECT_EQ(utf8::Next(s, 1), 3u);
  EXPECT_EQ(utf8::Next(s, 3), 7u);
  // At the end of the text Next stays put, as Previous does at 0.
  EXPECT_EQ(utf8::Next(s, 7), 7u);
  EXPECT_EQ(utf8::Previous(s, 7), 3u);
  EXPECT_EQ(utf8::Previous(s, 3), 1u);
  EXPECT_EQ(utf8::Previous(s, 0), 0u);
  EXPECT_EQ(utf8::Count(s), 3u);
}

}  // namespace
