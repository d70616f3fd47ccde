/*
 * Gathers the localization terms used by the first scene and by the scene named "chryste_panie",
 * then checks that each has a text in Polish and in English. TermsOf searches only what the
 * runtime holds at that moment, so it runs once per scene and the set merges the results and drops
 * duplicates.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/Game.h"
#include "game/encounter/SeeInArScreen.h"
#include "game/progress/ScoreScreenController.h"
#include "game/qr/ScanQrScreen.h"
#include "game/screens/ScreenManager.h"
#include "platform/l10n/Localizer.h"

using namespace kelvorn;

namespace {

// Every term a scene shows through a localizer, or hands to one from a field.
std::set<std::string> TermsOf(engine::Runtime& rt) {
  std::set<std::string> terms;
  for (auto* l : rt.FindObjectsOfType<platform::l10n::Localizer>(true))
    if (!l->term.empty()) terms.insert(l->term);
  for (auto* s : rt.FindObjectsOfType<ScoreScreenController>(true)) {
    // These terms sit in the screens' own fields, so the Localizer search above does not collect
    // them.
    terms.insert(s->scoreTitleTextInProgress);
    terms.insert(s->scoreTitleTextFinished);
  }
  for (auto* s : rt.FindObjectsOfType<ScanQrScreen>(true)) terms.insert(s->alreadyCollectedTerm);
  for (auto* s : rt.FindObjectsOfType<SeeInArScreen>(true)) {
    terms.insert(s->moveYourPhoneTerm);
    terms.insert(s->tapToPlaceTerm);
  }
  return terms;
}

}  // namespace

TEST(SceneTerms, EveryTermTheScenesShowHasTextInBothLanguages) {
  content::GameSession game({});
  auto& rt = game.runtime();
  std::set<std::string> terms = TermsOf(rt);
  ScreenManager::Instance()->ShowScreen<ScanQrScreen>("chryste_panie");
  rt.RunFor(0.2);
  ASSERT_EQ(rt.activeScene()->name(), "chryste_panie");
  auto ar = TermsOf(rt);
  terms.insert(ar.begin(), ar.end());
  // An empty set would pass the loop below without checking anything.
  EXPECT_GT(terms.size(), 20u) << "the scenes were not searched";

  auto& l10n = game.localization();
  for (const char* language : {"Polish", "English"}) {
    // A false from SetLanguage is accepted if the language is already the current one.
    ASSERT_TRUE(l10n.SetLanguage(language) || l10n.CurrentLanguage() == language);
    for (const auto& term : terms) EXPECT_TRUE(l10n.HasText(term)) << term << " has no " << language << " text";
  }
}
