/*
 * Checks the language service on its own: which language is current, what text a term gives in it,
 * who hears of a change and what reaches the log. Most cases run on a fixture that pairs a
 * three-term table with a log capture, so a case can switch language, read texts and then count
 * the messages those calls left. Refused languages and repeated terms log errors, while missing
 * texts log warnings, and the tests keep the two levels apart. The last test leaves the fixture
 * aside and covers the process-wide current instance, which has to be handed back before the local
 * one goes out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "platform/l10n/Localization.h"

namespace platform::l10n {
namespace {

using engine::LogCapture;
using engine::LogLevel;

// Each term's texts stand in the order of Languages(), Polish first and English second. The third
// key holds a comma and quotes, so a lookup has to take the key as it is.
TermTable SmallTable() {
  return {
      {"HELLO", {"Cześć", "Hello"}},
      {"ONLY_ENGLISH", {"", "Only in English"}},  // no Polish text yet
      {"COMMA, \"QUOTE\"", {"Zażółć, gęślą", "Yes, \"this\""}},
  };
}

class LocalizationTest : public ::testing::Test {
 protected:
  Localization localization{SmallTable()};
  // Built after localization, so the count starts without anything logged while that object was
  // being made.
  LogCapture log;
};

TEST_F(LocalizationTest, StartsInEnglishAndKnowsBothLanguages) {
  EXPECT_EQ(localization.CurrentLanguage(), "English");
  EXPECT_EQ(Localization::Languages(), (std::vector<std::string>{"Polish", "English"}));
  EXPECT_EQ(Localization(SmallTable(), "Polish").CurrentLanguage(), "Polish");
}

TEST_F(LocalizationTest, TextsFollowTheLanguage) {
  struct Case {
    const char* language;
    const char* term;
    const char* text;
  };
  const Case cases[] = {
      {"Polish", "HELLO", "Cześć"},
      {"English", "HELLO", "Hello"},
      {"Polish", "COMMA, \"QUOTE\"", "Zażółć, gęślą"},
      {"English", "COMMA, \"QUOTE\"", "Yes, \"this\""},
      {"English", "ONLY_ENGLISH", "Only in English"},
      {"Polish", "ONLY_ENGLISH", "ONLY_ENGLISH"},  // empty text reads as missing: the key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.term);
    // SetLanguage also returns true for the language already in use: the fifth case asks for
    // English right after the fourth did.
    ASSERT_TRUE(localization.SetLanguage(c.language));
    EXPECT_EQ(localization.CurrentLanguage(), c.language);
    EXPECT_EQ(localization.GetText(c.term), c.text);
  }
  EXPECT_FALSE(localization.HasText("ONLY_ENGLISH"));  // still Polish
  EXPECT_TRUE(localization.HasText("HELLO"));
}

TEST_F(LocalizationTest, UnknownLanguageIsRefusedWithAnError) {
  // Polish is not the starting language, so a refusal that fell back to English would show in the
  // checks below.
  localization.SetLanguage("Polish");
  int changes = 0;
  localization.LanguageChanged.AddListener([&](std::string) { ++changes; });

  // Names must match exactly: wrong case, an empty name and a trailing space are refused just like
  // an unknown language.
  for (const char* name : {"Klingon", "polish", "", "English "}) {
    SCOPED_TRACE(name);
    // Cleared on each pass, so the count of one error belongs to this name alone.
    log.Clear();
    EXPECT_FALSE(localization.SetLanguage(name));
    EXPECT_EQ(localization.CurrentLanguage(), "Polish");
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
    // The message puts the name in quotes, which keeps even the empty one visible as "".
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"" + std::string(name) + "\""));
  }
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(localization.GetText("HELLO"), "Cześć");
}

TEST_F(LocalizationTest, UnknownInitialLanguageFallsBackToEnglish) {
  // The constructor does not fail on a bad language. It logs an error and leaves a usable object
  // in English.
  Localization other(SmallTable(), "Deutsch");
  EXPECT_EQ(other.CurrentLanguage(), "English");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Deutsch"));
}

TEST_F(LocalizationTest, ChangeEventComesAfterARealChangeOnly) {
  std::vector<std::string> raised;  // the event's argument and what the service said then
  localization.LanguageChanged.AddListener([&](std::string name) {
    // Asking the service from inside the listener shows that the switch is complete before the
    // event is raised: the first entry is Polish|Polish|Cześć, with no English left in it.
    raised.push_back(name + "|" + localization.CurrentLanguage() + "|" +
                     localization.GetText("HELLO"));
  });

  localization.SetLanguage("English");  // already English
  EXPECT_TRUE(raised.empty());
  localization.SetLanguage("Polish");
  localization.SetLanguage("Polish");  // again: nothing
  localization.SetLanguage("English");
  EXPECT_EQ(raised, (std::vector<std::string>{"Polish|Polish|Cześć", "English|English|Hello"}));
}

TEST_F(LocalizationTest, MissingTermGivesItsKeyAndOneWarning) {
  EXPECT_EQ(localization.GetText("NO_SUCH_TERM"), "NO_SUCH_TERM");
  EXPECT_EQ(localization.GetText("NO_SUCH_TERM"), "NO_SUCH_TERM");
  EXPECT_EQ(localization.GetText("OTHER_MISSING"), "OTHER_MISSING");
  // Warnings are remembered per term: three lookups of two missing terms give two warnings, and
  // the repeat of NO_SUCH_TERM adds none.
  EXPECT_EQ(log.Count("NO_SUCH_TERM"), 1);
  EXPECT_EQ(log.Count("OTHER_MISSING"), 1);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 2);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);

  // Known terms never warn; a text missing in one language warns for that
  // language once.
  localization.GetText("HELLO");
  localization.GetText("ONLY_ENGLISH");
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 2);
  localization.SetLanguage("Polish");
  localization.GetText("ONLY_ENGLISH");
  localization.GetText("ONLY_ENGLISH");
  // The English lookup found a text and logged nothing, so this one message comes from the first
  // of the two Polish lookups.
  EXPECT_EQ(log.Count("ONLY_ENGLISH"), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Polish"));
}

TEST_F(LocalizationTest, DuplicateTermKeepsTheFirstTexts) {
  Localization doubled({{"HELLO", {"Cześć", "Hello"}}, {"HELLO", {"Hej", "Hi"}}});
  // The second HELLO is dropped whole, so English gives Hello and not Hi, and the repeat is logged
  // as an error rather than thrown.
  EXPECT_EQ(doubled.GetText("HELLO"), "Hello");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "HELLO"));
}

TEST(LocalizationCurrent, InstalledInstanceIsReachedUntilRemoved) {
  Localization& fallback = Localization::Current();
  EXPECT_EQ(fallback.CurrentLanguage(), "English");

  Localization mine(SmallTable(), "Polish");
  // SetCurrent takes a plain pointer to a local object and returns the one it replaced. That
  // pointer must go back in before mine is destroyed, or Current() would refer to a dead object.
  Localization* previous = Localization::SetCurrent(&mine);
  EXPECT_EQ(&Localization::Current(), &mine);
  EXPECT_EQ(Localization::Current().GetText("HELLO"), "Cześć");

  EXPECT_EQ(Localization::SetCurrent(previous), &mine);
  // The same fallback object comes back, not a fresh one, so references taken earlier still refer
  // to the current instance.
  EXPECT_EQ(&Localization::Current(), &fallback);
  LogCapture log;
  EXPECT_EQ(fallback.GetText("HELLO_FROM_FALLBACK"), "HELLO_FROM_FALLBACK");
  EXPECT_EQ(log.Count("HELLO_FROM_FALLBACK"), 1);
}

}  // namespace
}  // namespace platform::l10n
