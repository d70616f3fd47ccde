/*
 * Checks the term table built into the program against what the game looks up. The embedded CSV
 * text is parsed directly and through LoadTermTable, and both must give the same number of terms.
 * UsedTerms gathers the keys from the game's own mappers, and a localization object from
 * MakeLocalization must then have a text for them in both languages. The remaining tests look at
 * the texts themselves: translated, of the right length, and with their Polish letters intact.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/l10n/TermCsv.h"
#include "content/l10n/Terms.h"
#include "engine/core/Log.h"
#include "game/animals/AnimalTerm.h"
#include "game/animals/CheersTerm.h"
#include "game/progress/TimerUtils.h"

namespace kelvorn::content {
namespace {

// Every term the game code asks the localization service for.
std::vector<std::string> UsedTerms() {
  // Read from the mappers rather than listed by hand, so a term added to one of them is looked up
  // without a change here.
  std::vector<std::string> terms;
  for (const auto* table : {&AnimalTerm::AnimalToNameMapper(), &AnimalTerm::AnimalToInfoMapper(),
                            &AnimalTerm::AnimalToCollectTermMapper()})
    for (const auto& [animal, term] : *table) terms.emplace_back(term);
  for (const auto& [cheer, term] : CheersTerm::CheerToLocalizedTermMapper()) terms.emplace_back(term);
  terms.emplace_back(TimerUtils::OverTerm);  // the play timer's "OVER 24h"
  return terms;
}

TEST(Terms, EmbeddedFileParsesCleanlyWithoutDuplicates) {
  ASSERT_FALSE(TermsCsvText().empty());
  auto r = ParseTermCsv(TermsCsvText());
  // Does not stop the test, so one run lists all the bad rows.
  for (const auto& e : r.errors) ADD_FAILURE() << e.message;

  std::set<std::string> seen;
  for (const auto& [term, texts] : r.table) EXPECT_TRUE(seen.insert(term).second) << term;

  // Has to exist before LoadTermTable runs, so that errors logged during loading are counted.
  engine::LogCapture log;
  EXPECT_EQ(LoadTermTable().size(), r.table.size());
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

TEST(Terms, EveryUsedTermHasTextInBothLanguages) {
  auto localization = MakeLocalization();
  const auto used = UsedTerms();
  // 84 in all, summed in the order UsedTerms collects them. Repeated terms count again, and a
  // mapper that gains or loses an entry needs its number changed here.
  EXPECT_EQ(used.size(), 26u + 26u + 27u + 4u + 1u);
  for (const char* language : {"Polish", "English"}) {
    ASSERT_TRUE(localization->SetLanguage(language));
    for (const auto& term : used)
      EXPECT_TRUE(localization->HasText(term)) << term << " has no " << language << " text";
  }
}

TEST(Terms, PolishTextsAreTranslatedNotCopied) {
  // Names that really are the same in both languages.
  const std::set<std::string> sameInBoth = {"MARLIN", "CARD_START"};
  int withPolishLetters = 0;
  for (const auto& [term, texts] : LoadTermTable()) {
    if (!sameInBoth.contains(term)) {
      EXPECT_NE(texts.polish, texts.english) << term << " is not translated";
    }
    // Searched as strings, not characters, because these letters take more than one byte in UTF-8.
    for (const char* letter : {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż", "Ł", "Ś", "Ż"})
      if (texts.polish.find(letter) != std::string::npos) {
        ++withPolishLetters;
        // Counts a text once however many of the letters it has.
        break;
      }
  }
  // The information texts alone use them throughout; plain ASCII everywhere
  // would mean the file lost its encoding.
  EXPECT_GT(withPolishLetters, 26);
}

TEST(Terms, InformationTextsAreTwoToFourSentences) {
  for (const auto& [animal, term] : AnimalTerm::AnimalToInfoMapper()) {
    for (const char* language : {"Polish", "English"}) {
      auto localization = MakeLocalization(language);
      const std::string text = localization->GetText(term);
      int sentences = 0;
      // A mark ends a sentence if a space or the end of the text follows. "It is 3.5 m long. Wow!"
      // gives 2, since the point in 3.5 is followed by a digit. An abbreviation before a space
      // would count too.
      for (std::size_t i = 0; i < text.size(); ++i)
        if ((text[i] == '.' || text[i] == '!' || text[i] == '?') &&
            (i + 1 == text.size() || text[i + 1] == ' '))
          ++sentences;
      EXPECT_GE(sentences, 2) << term << " " << language;
      EXPECT_LE(sentences, 4) << term << " " << language;
    }
  }
}

TEST(Terms, TextsSurviveEmbeddingIntact) {
  // Multi-byte letters and punctuation reach the program byte for byte.
  auto localization = MakeLocalization("Polish");
  EXPECT_EQ(localization->GetText("GREAT_WHITE_SHARK"), "Żarłacz biały");
  EXPECT_EQ(localization->GetText("OVER"), "PONAD");
  // Switches the same object, so the next lookups also show that the texts follow the language.
  localization->SetLanguage("English");
  EXPECT_EQ(localization->GetText("OVER"), "OVER");
  EXPECT_EQ(localization->GetText("PTEROIS"), "Lionfish");
}

}  // namespace
}  // namespace kelvorn::content
