// The address rule, clause by clause: one table row per case, saying which
// part of the grammar it shows.

#include <gtest/gtest.h>

#include <string>

#include "game/leaderboard/CloudDbInit.h"

namespace kelvorn::testing {
namespace {

// One address with its expected verdict. The address is a std::string rather than a C string
// because one row holds a NUL byte and gives its length, 10, explicitly; a C string would end
// there. The last member is the text printed when the row fails.
struct Case {
  std::string address;
  bool valid;
  const char* what;
};

// Rows that probe range limits spell out UTF-8 bytes: EF B7 90 decodes to F000 + DC0 + 10 =
// U+FDD0, one past the accepted U+FDCF. A hex escape swallows every hex digit after it, so a new
// row must not put a digit or a letter from a to f directly behind one. Full stops in domains
// follow from labels that may hold them inside: in "k..t.pl" the label is "k..t", while in
// "kot..pl" either the label would end with a full stop or the top label would start with one.
const Case kCases[] = {
    // the whole text
    {"", false, "empty"},
    {"ala@kot.pl", true, "a plain address"},
    {"ALA@KOT.PL", true, "case is ignored"},
    {"ala@kot.pl ", false, "the grammar covers the whole text: a trailing space"},
    {" ala@kot.pl", false, "a leading space"},
    {"ala@kot.pl\n", false, "a trailing line break"},
    {"alakot.pl", false, "no @"},
    {"ala@@kot.pl", false, "two @"},
    {"@kot.pl", false, "no local part"},
    {"ala@", false, "no domain"},
    // no "/" anywhere, though an atom character
    {"a/b@kot.pl", false, "a solidus in the local part"},
    {"\"a/b\"@kot.pl", false, "a solidus even inside quotes"},
    // dot-atom
    {"jan.maria.kowalski@kot.pl", true, "atoms joined by single full stops"},
    {".ala@kot.pl", false, "a leading full stop"},
    {"ala.@kot.pl", false, "a trailing full stop"},
    {"al..a@kot.pl", false, "a doubled full stop"},
    // atom characters: every one of the nineteen, letters, digits, extended
    {"!#$%&'*+-=?^_`{|}~@kot.pl", true, "the eighteen signs but the solidus"},
    {"0123456789@kot.pl", true, "digits"},
    {"zażółć@kot.pl", true, "extended characters (Polish letters)"},
    {"\xC2\xA0@kot.pl", true, "U+00A0, the first extended character"},
    {"\xED\x9F\xBF@kot.pl", true, "U+D7FF, the last of the first range"},
    {"\xEF\xA4\x80@kot.pl", true, "U+F900, the second range begins"},
    {"\xEF\xB7\x8F@kot.pl", true, "U+FDCF, the second range ends"},
    {"\xEF\xB7\x90@kot.pl", false, "U+FDD0, between the second and third ranges"},
    {"\xEF\xB7\xB0@kot.pl", true, "U+FDF0, the third range begins"},
    {"\xEF\xBF\xAF@kot.pl", true, "U+FFEF, the third range ends"},
    {"\xEF\xBF\xB0@kot.pl", false, "U+FFF0, past the ranges"},
    {"\xC2\x9F@kot.pl", false, "U+009F, just before the extended characters"},
    {"\xF0\x9F\x90\x8B@kot.pl", false, "a whale emoji, beyond U+FFFF"},
    {"a(b)@kot.pl", false, "parentheses are not atom characters"},
    {"a,b@kot.pl", false, "nor is a comma"},
    {"a b@kot.pl", false, "nor a space"},
    {"a\"b@kot.pl", false, "nor a quote inside an atom"},
    {"\xC3\x28@kot.pl", false, "malformed UTF-8"},
    // quoted string
    {"\"\"@kot.pl", true, "an empty quoted string"},
    {"\"jan kowalski\"@kot.pl", true, "a space inside quotes (folding space)"},
    {"\"jan\tkowalski\"@kot.pl", true, "a tab as folding space"},
    {"\"a\r\n b\"@kot.pl", true, "folding space: CR LF then a space"},
    {"\"a \t\r\n\tb\"@kot.pl", true, "spaces and tabs before CR LF, a tab after"},
    {"\"a\r\nb\"@kot.pl", false, "CR LF with no space after"},
    {"\"a\rb\"@kot.pl", false, "a lone CR"},
    {"\"a\nb\"@kot.pl", false, "a lone LF"},
    {"\"a \r\n \r\n b\"@kot.pl", false, "two folds before one character"},
    {"\"a \"@kot.pl", true, "folding space before the closing quote"},
    {"\"a\r\n \"@kot.pl", true, "a folded space before the closing quote"},
    {"\"@\"@kot.pl", true, "an @ inside quotes"},
    {"\"a.b..c\"@kot.pl", true, "full stops are free inside quotes"},
    {"\"\x01\x08\x0B\x0C\x0E\x1F\x7F\"@kot.pl", true, "control characters allowed as quoted text"},
    {std::string("\"\0\"@kot.pl", 10), false, "but never NUL"},
    {"\"a\"b\"@kot.pl", false, "a bare quote inside"},
    {"\"a\\\"b\"@kot.pl", true, "an escaped quote"},
    {"\"a\\\\b\"@kot.pl", true, "an escaped backslash"},
    {"\"a\\\tb\"@kot.pl", true, "an escaped tab"},
    {"\"a\\\rb\"@kot.pl", true, "an escaped CR"},
    {"\"a\\\nb\"@kot.pl", false, "LF cannot be escaped"},
    {"\"a\\ż\"@kot.pl", true, "an escaped extended character"},
    {"\"a\\\"@kot.pl", false, "the closing quote escaped: never closed"},
    {"\"a\\\x80\"@kot.pl", false, "a backslash before a broken byte"},
    {"\"zażółć\"@kot.pl", true, "extended characters as quoted text"},
    {"\"ala\"", false, "a quoted string with no domain"},
    {"\"ala\"x@kot.pl", false, "something between the closing quote and @"},
    {"\"ala@kot.pl", false, "never closed"},
    // domain: labels, each followed by a full stop
    {"a@b.c", true, "one-letter labels"},
    {"a@kot", false, "no label before the top label"},
    {"a@sub.domena.kot.pl", true, "several labels"},
    {"a@.kot.pl", false, "an empty first label"},
    {"a@k..t.pl", true, "a label may hold full stops in its middle"},
    {"a@kot..pl", false, "but no label ends with one, and no top label starts with one"},
    {"a@k-o_t~.pl", false, "a label cannot end with a tilde"},
    {"a@k-o_t~s.pl", true, "hyphen, low line and tilde in a label's middle"},
    {"a@-kot.pl", false, "a label cannot start with a hyphen"},
    {"a@kot-.pl", false, "nor end with one"},
    {"a@1.pl", true, "a label may be a digit"},
    {"a@123kot9.pl", true, "digits at both ends of a label"},
    {"a@żółw.pl", true, "extended characters in labels"},
    {"a@kot!.pl", false, "a sign that is only for atoms"},
    // the top label: letters or extended characters at its ends
    {"a@kot.p", true, "a one-letter top label"},
    {"a@kot.9", false, "a top label cannot be a digit"},
    {"a@kot.p9", false, "nor end with one"},
    {"a@kot.9p", false, "nor start with one"},
    {"a@kot.p9l", true, "digits in its middle"},
    {"a@kot.p-l", true, "a hyphen in its middle"},
    {"a@kot.pl-", false, "but not at its end"},
    {"a@kot.ąę", true, "an extended top label"},
    {"a@kot.pl.", true, "the optional final full stop"},
    {"a@kot.pl..", false, "only one"},
    {"a@kot.PL", true, "case is ignored in the domain too"},
};

// Runs the whole table through IsEmailValid. The check is an EXPECT, so one wrong row does not
// hide the rows after it.
TEST(EmailRule, EveryClauseOfTheGrammar) {
  for (const Case& c : kCases) {
    // The trace names the clause and quotes the address, which makes leading and trailing spaces
    // visible in a failure message.
    SCOPED_TRACE(std::string(c.what) + ": \"" + c.address + "\"");
    EXPECT_EQ(CloudDbInit::IsEmailValid(c.address), c.valid);
  }
}

// Long crafted domains that make a backtracking matcher take forever are
// judged like any other text.
TEST(EmailRule, LongAmbiguousDomainsAreJudgedInOnePass) {
  // The domain is "a." 5000 times, 10,000 characters. Since a label may contain full stops, such
  // text can be divided in many ways: "a.a.a." is one label, three, or two in two ways, 4 in all,
  // and every further "a." doubles the number. A matcher that tries the divisions one after
  // another would not finish.
  std::string domain;
  for (int i = 0; i < 5000; ++i) domain += "a.";
  // Valid however the labels are divided, because "pl" can serve as the top label.
  EXPECT_TRUE(CloudDbInit::IsEmailValid("x@" + domain + "pl"));
  // The two invalid endings are the costly ones for a backtracking matcher: the text fails at its
  // very last character, after every division of the labels has looked promising. A digit cannot
  // be a top label, and neither can a hyphen.
  EXPECT_FALSE(CloudDbInit::IsEmailValid("x@" + domain + "9"));
  EXPECT_FALSE(CloudDbInit::IsEmailValid("x@" + domain + "-"));
}

}  // namespace
}  // namespace kelvorn::testing
