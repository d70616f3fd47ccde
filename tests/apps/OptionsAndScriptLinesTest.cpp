// Command-line values and script lines are outside input: whole values in
// range pass, everything else is refused with a message naming the option
// or saying what was wrong.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "apps/common/Options.h"
#include "apps/common/ScriptLine.h"

using namespace kelvorn::apps;

// The whole text must be a number, so trailing letters, spaces and hex are refused. The nan case
// matters because it compares false with both bounds and would slip through a plain range test;
// 1e400 is too large for a double.
TEST(Options, NumbersPassOnlyWholeAndInRange) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"60", true}, {"1", true}, {"1000", true}, {"29.97", true},  // the range is inclusive
      {"nan", false}, {"inf", false}, {"-inf", false}, {"0", false}, {"1000.5", false},
      {"60abc", false}, {"0x10", false}, {" 60", false}, {"60 ", false}, {"", false}, {"1e400", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.ok) {
      EXPECT_NO_THROW(ParseNumberOption("--fps", c.text, 1, 1000));
      continue;
    }
    try {
      ParseNumberOption("--fps", c.text, 1, 1000);
      ADD_FAILURE() << "accepted";
    } catch (const OptionError& e) {
      // The full message is compared: option, range without decimals, and the value as typed.
      EXPECT_EQ(std::string(e.what()), "--fps takes a number from 1 to 1000, not '" + std::string(c.text) + "'");
    }
  }
  EXPECT_DOUBLE_EQ(ParseNumberOption("--fps", "29.97", 1, 1000), 29.97);
}

TEST(Options, SizesAndWholeNumbers) {
  EXPECT_EQ(ParseSizeOption("--size", "540x960", 64, 8192).width, 540);
  EXPECT_EQ(ParseSizeOption("--size", "540x960", 64, 8192).height, 960);
  // 63 and 8193 lie just outside the range, 99999999999 does not fit in 32 bits, and the others
  // are not two whole numbers joined by a single x.
  for (const char* bad : {"100x100abc", "100", "x100", "100x", "63x100", "100x8193", "100x-5", "1e3x100",
                          "99999999999x1", "100x100x100"}) {
    SCOPED_TRACE(bad);
    try {
      ParseSizeOption("--size", bad, 64, 8192);
      ADD_FAILURE() << "accepted";
    } catch (const OptionError& e) {
      EXPECT_EQ(std::string(e.what()),
                "--size takes WxH, each side a whole number of pixels from 64 to 8192, not '" + std::string(bad) + "'");
    }
  }
  // The top of the range is the largest unsigned 32-bit value, which a signed 32-bit type could
  // not hold; one more is refused.
  EXPECT_EQ(ParseWholeOption("--seed", "4294967295", 0, 4294967295), 4294967295);
  EXPECT_THROW(ParseWholeOption("--seed", "4294967296", 0, 4294967295), OptionError);
  EXPECT_THROW(ParseWholeOption("--seed", "-1", 0, 4294967295), OptionError);
  EXPECT_THROW(ParseWholeOption("--seed", "7.5", 0, 4294967295), OptionError);
  try {
    // The explicit length keeps the zero byte. Without it the string would end after "1", which is
    // a valid value here.
    ParseWholeOption("--seed", std::string("1\0\x1b", 3), 0, 9);
    ADD_FAILURE() << "accepted";
  } catch (const OptionError& e) {
    EXPECT_NE(std::string(e.what()).find("'1\\x00\\x1b'"), std::string::npos) << "control bytes shown, not sent";
  }
}

// Words are split at spaces and tabs, runs of them counting as one break. Quotes can hold spaces,
// a # or nothing at all, and the empty word is kept.
TEST(ScriptLines, WordsQuotesCommentsAndRefusals) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"plain words", "tap 10  20", {"tap", "10", "20"}},
      {"quotes keep spaces", "tap-button \"Send score\"", {"tap-button", "Send score"}},
      {"an empty quoted word", "expect-prefs Seal \"\"", {"expect-prefs", "Seal", ""}},
      {"a comment ends the line", "wait 1 # a second", {"wait", "1"}},
      {"a # inside quotes is text", "show-code \"a#b\"", {"show-code", "a#b"}},
      {"tabs and CR", "key\tspace\r", {"key", "space"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SplitScriptLine(c.line), c.words);
  }
  EXPECT_THROW(SplitScriptLine("show-code \"open"), std::invalid_argument);
  // Length 18 covers the zero byte and the text behind it; a plain literal would stop at LAB and
  // make a valid line.
  EXPECT_THROW(SplitScriptLine(std::string("show-code LAB\0junk", 18)), std::invalid_argument);
}

// Seconds run from 0 to 3600 with both ends allowed, so -0.001 and 3600.5 are refused. Plain
// numbers may be negative, but -1000001 is too far.
TEST(ScriptLines, NumbersAndSecondsAreBounded) {
  EXPECT_DOUBLE_EQ(ScriptNumber("-12.5", "x"), -12.5);
  EXPECT_DOUBLE_EQ(ScriptSeconds("3600"), 3600);
  EXPECT_DOUBLE_EQ(ScriptSeconds("0"), 0);
  for (const char* bad : {"inf", "nan", "1e39", "-1000001", "12px", ""}) EXPECT_THROW(ScriptNumber(bad, "x"), std::invalid_argument) << bad;
  for (const char* bad : {"inf", "nan", "-5", "3600.5", "1e12", "-0.001"})
    EXPECT_THROW(ScriptSeconds(bad), std::invalid_argument) << bad;
}

TEST(ScriptLines, ReadingStopsAtTheLineLimit) {
  // A short line, one exactly at the limit, and one a single character over it.
  std::istringstream in("wait 1\n" + std::string(kMaxScriptLine, 'a') + "\n" + std::string(kMaxScriptLine + 1, 'b') +
                        "\nnever read");
  std::string line;
  EXPECT_EQ(ReadScriptLine(in, line), LineRead::Line);
  EXPECT_EQ(line, "wait 1");
  EXPECT_EQ(ReadScriptLine(in, line), LineRead::Line);
  EXPECT_EQ(line.size(), kMaxScriptLine);
  // The reader has to give up at the limit instead of collecting the line first, so that endless
  // input cannot fill memory.
  EXPECT_EQ(ReadScriptLine(in, line), LineRead::TooLong);
  EXPECT_EQ(line.size(), kMaxScriptLine) << "no more than the limit is held";

  std::istringstream last("hide-code");  // a last line without a newline still counts
  EXPECT_EQ(ReadScriptLine(last, line), LineRead::Line);
  EXPECT_EQ(line, "hide-code");
  // The end is reported by a call of its own, after the unterminated line was delivered.
  EXPECT_EQ(ReadScriptLine(last, line), LineRead::End);
}
