/*
 * Plays the start of the game from the splash to the score screen and back, once per language,
 * using only button taps and passing game time. ScreenManager's singleton says which screen is up,
 * while buttons and texts are looked up in the session's runtime. The steps form a chain: each tap
 * needs the screen that the step before it opened.
 */
#include <gtest/gtest.h>

#include "content/Game.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFinds.h"
#include "game/animals/MainScreenController.h"
#include "game/screens/LanguageSelectionScreen.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/SplashScreenController.h"
#include "game/progress/ScoreScreenController.h"

using namespace kelvorn;

namespace {

// Taps the centre of a button the way a finger would.
void TapButton(engine::Runtime& rt, const char* objectName) {
  auto* button = engine::ui::FindButton(rt, objectName);
  // A failed ASSERT here leaves only this helper, so the calling test carries on and its next
  // screen check fails too.
  ASSERT_NE(button, nullptr) << objectName;
  auto* rect = button->GetComponent<engine::ui::RectTransform>();
  engine::Input::Of(rt).Tap(rect->WorldCenter());
  // Lets the tap take effect, so callers can check the new screen straight away.
  rt.RunFor(0.1);
}

template <typename T>
bool Showing(engine::Runtime&) {
  auto* active = ScreenManager::Instance()->ActiveScreen();
  // With no active screen this is false rather than a crash.
  return active && dynamic_cast<T*>(active);
}

// Compares the whole text, so "0 / 26" is not found inside a longer label.
bool SeesText(engine::Runtime& rt, const std::string& text) {
  for (auto& t : engine::ui::VisibleTexts(rt))
    if (t.text == text) return true;
  return false;
}

}  // namespace

class MenuStart : public ::testing::TestWithParam<const char*> {};

TEST_P(MenuStart, SplashThenLanguageThenTheMainScreenWithAnEmptyStack) {
  std::string language = GetParam();
  content::GameSession game({});
  auto& rt = game.runtime();
  ASSERT_TRUE(Showing<SplashScreenController>(rt));
  rt.RunFor(2.5);
  EXPECT_TRUE(Showing<SplashScreenController>(rt)) << "the splash stays about 3 s";
  // 2.5 s and 0.7 s make 3.2 s, just past the splash's time.
  rt.RunFor(0.7);
  ASSERT_TRUE(Showing<LanguageSelectionScreen>(rt));

  TapButton(rt, language == "Polish" ? "PolishButton" : "EnglishButton");
  EXPECT_EQ(game.localization().CurrentLanguage(), language);
  ASSERT_TRUE(Showing<MainScreenController>(rt));
  EXPECT_TRUE(ScreenManager::Instance()->screenDataList().empty());
  // A first start: the instructions lie over the main screen until closed.
  EXPECT_TRUE(SeesText(rt, language == "Polish" ? "Jak grać?" : "How to play"));
  TapButton(rt, "InfoBackButton");
  EXPECT_FALSE(SeesText(rt, language == "Polish" ? "Jak grać?" : "How to play"));

  // The bottom bar reaches the score screen, and back returns to the main screen.
  TapButton(rt, "ScoreButton");
  ASSERT_TRUE(Showing<ScoreScreenController>(rt));
  EXPECT_TRUE(SeesText(rt, "0 / 26"));
  EXPECT_TRUE(SeesText(rt, language == "Polish" ? "0 min. i 0 sek." : "0 min. and 0 sec."));
  TapButton(rt, "BackButton");
  EXPECT_TRUE(Showing<MainScreenController>(rt));
  EXPECT_TRUE(SeesText(rt, language == "Polish" ? "Uratuj morskie zwierzęta!" : "Rescue the sea animals!"));
}

// Each value is also compared with CurrentLanguage(), so it must be spelled as the localization
// names it.
INSTANTIATE_TEST_SUITE_P(BothLanguages, MenuStart, ::testing::Values("English", "Polish"));
