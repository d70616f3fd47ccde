/*
 * Feeds small CSV strings to ParseTermCsv and checks both parts of its result: the table, which
 * holds the terms in file order with their Polish and English texts, and the errors, which carry a
 * line number and a message. A bad row costs one error and the rows after it still load, whereas a
 * wrong header leaves the table empty and an unclosed quote takes the rest of the text with it.
 * The table is often compared through Terms, so a lost, extra or reordered row shows up in a
 * single comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/l10n/TermCsv.h"

namespace kelvorn::content {
namespace {

// Keeps table order and repeated terms, so a duplicate that slipped into the table would make the
// comparison fail.
std::vector<std::string> Terms(const TermCsvResult& r) {
  std::vector<std::string> terms;
  for (const auto& [term, texts] : r.table) terms.push_back(term);
  return terms;
}

TEST(TermCsv, ReadsQuotedFieldsAsSpreadsheetsWriteThem) {
  const std::string csv =
      "\xEF\xBB\xBF"  // byte-order mark
      "term,Polish,English\r\n"
      "PLAIN,Foka,Seal\r\n"
      "\r\n"
      "COMMAS,\"Ryby, kraby\",\"Fish, crabs\"\n"
      "QUOTES,\"Powiedz \"\"cześć\"\"\",\"Say \"\"hi\"\"\"\n"
      "TWO_LINES,\"Pierwsza\nDruga\",\"First\r\nSecond\"\n"
      "EMPTY,,\"\"\n"
      "LAST,Łał,Wow";  // no final line break
  auto r = ParseTermCsv(csv);
  // The message is streamed on failure alone, so front() is not called on an empty list.
  ASSERT_TRUE(r.errors.empty()) << r.errors.front().message;
  // Has to stop the test on a mismatch, because the cases below index the table by row. The blank
  // line yields no row, which is why COMMAS is row 1.
  ASSERT_EQ(Terms(r), (std::vector<std::string>{"PLAIN", "COMMAS", "QUOTES", "TWO_LINES", "EMPTY", "LAST"}));

  struct Case {
    std::size_t row;
    const char* polish;
    const char* english;
  };
  const Case cases[] = {
      {0, "Foka", "Seal"},
      {1, "Ryby, kraby", "Fish, crabs"},
      {2, "Powiedz \"cześć\"", "Say \"hi\""},
      {3, "Pierwsza\nDruga", "First\nSecond"},  // line breaks kept, CRLF as LF
      {4, "", ""},
      {5, "Łał", "Wow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(r.table[c.row].first);
    EXPECT_EQ(r.table[c.row].second.polish, c.polish);
    EXPECT_EQ(r.table[c.row].second.english, c.english);
  }
}

TEST(TermCsv, BadRowsAreReportedWithTheirLineAndSkipped) {
  struct Case {
    const char* row;        // placed on line 3, after the header and one good row
    const char* complaint;  // part of the message
  };
  const Case cases[] = {
      {"TOO_FEW,Foka", "expected 3 fields (term,Polish,English), found 2"},
      {"TOO_MANY,a,b,c", "found 4"},
      {"TRAILING,\"Foka\"x,Seal", "text after the closing quote"},
      {"STRAY,Fo\"ka,Seal", "a quote inside an unquoted field"},
      {"lower_case,Foka,Seal", "\"lower_case\" is not in upper snake case"},
      {",Foka,Seal", "\"\" is not in upper snake case"},
      {"GOOD,Inna,Other", "term \"GOOD\" already defined on line 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const std::string csv = std::string("term,Polish,English\nGOOD,Dobrze,Good\n") + c.row +
                            "\nAFTER,Potem,After\n";
    auto r = ParseTermCsv(csv, "test.csv");
    // Exactly one error also shows that the row after the bad one is not blamed.
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].line, 3);
    // rfind with position 0 can match at the start alone, so this is a prefix check.
    EXPECT_EQ(r.errors[0].message.rfind("test.csv line 3: ", 0), 0u) << r.errors[0].message;
    EXPECT_NE(r.errors[0].message.find(c.complaint), std::string::npos) << r.errors[0].message;
    // The rows around the bad one still load, the first definition wins.
    EXPECT_EQ(Terms(r), (std::vector<std::string>{"GOOD", "AFTER"}));
    EXPECT_EQ(r.table[0].second.english, "Good");
  }
}

TEST(TermCsv, LineNumbersCountLinesInsideQuotedFields) {
  // Counting rows instead of lines would put BROKEN at 3.
  auto r = ParseTermCsv(
      "term,Polish,English\n"
      "MULTI,\"a\nb\nc\",x\n"  // lines 2-4
      "BROKEN,only two\n");    // line 5
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].line, 5);
}

TEST(TermCsv, UnclosedQuoteNamesTheRowWhereItOpened) {
  auto r = ParseTermCsv(
      "term,Polish,English\n"
      "GOOD,a,b\n"
      "OPEN,\"never closed,x\n"
      "NEXT,c,d\n");
  ASSERT_EQ(r.errors.size(), 1u);
  // The quote runs to the end of the text, but the line reported is the one where the row began.
  EXPECT_EQ(r.errors[0].line, 3);
  EXPECT_NE(r.errors[0].message.find("never closed"), std::string::npos);
  EXPECT_EQ(Terms(r), (std::vector<std::string>{"GOOD"}));  // the rest was swallowed by the quote
}

TEST(TermCsv, WrongOrMissingHeaderStopsTheParse) {
  struct Case {
    const char* csv;
    int line;
  };
  const Case cases[] = {
      {"term,English,Polish\nSEAL,Seal,Foka\n", 1},  // columns swapped: texts would land wrong
      {"SEAL,Foka,Seal\n", 1},                         // no header at all
      {"\n\nterm,Polish\n", 3},                        // short header after blank lines
      {"", 1},                                         // empty file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    auto r = ParseTermCsv(c.csv);
    // The rows below a wrong header add no errors of their own.
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].line, c.line);
    EXPECT_NE(r.errors[0].message.find("term,Polish,English"), std::string::npos);
    EXPECT_TRUE(r.table.empty());
  }
}

}  // namespace
}  // namespace kelvorn::content
