// The start-up screens on a small menu scene: the splash and its fade, the
// language choice, and the onboarding panel's stored choice.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "game/animals/MainScreenController.h"
#include "game/screens/LanguageSelectionScreen.h"
#include "game/screens/OnBoardingController.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/SplashScreenController.h"
#include "game/screens/TypeName.h"
#include "platform/l10n/Localization.h"

using namespace kelvorn;
using engine::Runtime;
using engine::SceneObject;
using platform::l10n::Localization;

namespace {

// Serves both as the step for running time and as the unit of the timing tolerances, so the two
// stay in proportion.
constexpr double kFrame = 1.0 / 60;

// Keeps an English localization current for the length of a test. It is not part of the runtime,
// so a language set in one Boot is still set in the next.
struct ScopedLanguage {
  Localization localization{{}, platform::l10n::English};
  Localization* previous = Localization::SetCurrent(&localization);
  ~ScopedLanguage() { Localization::SetCurrent(previous); }
};

engine::ui::Button& AddButton(Runtime& r, const char* name, SceneObject& parent) {
  auto& o = r.CreateObject(name, &parent);
  o.AddComponent<engine::ui::RectTransform>();
  auto& image = o.AddComponent<engine::ui::Image>();
  auto& button = o.AddComponent<engine::ui::Button>();
  button.targetGraphic = &image;
  return button;
}

// Returns the page inactive and without a screen component. Callers add that afterwards and can
// wire its fields before the page is first shown.
SceneObject& AddPage(Runtime& r, const char* name, SceneObject& canvas) {
  auto& page = r.CreateObject(name, &canvas);
  page.AddComponent<engine::ui::RectTransform>().Stretch();
  page.SetActive(false);
  return page;
}

// "MenuScene": the manager with the splash as start screen, the language
// screen and the main screen. The splash picture is tinted so that its
// colour and alpha can be told apart from what the fade writes. Boot()
// starts a fresh app each time.
struct StartUp : ::testing::Test {
  ScopedLanguage language;  // outlives the runtime
  std::unique_ptr<Runtime> rt;
  // Read while the scene is being built, so a test that wants another colour has to change it
  // before Boot.
  engine::Color splashColour{0.9f, 0.8f, 0.7f, 1};
  // Borrowed from the scene and set anew by each build. It is valid only while that scene's
  // objects exist.
  engine::ui::Image* splashImage = nullptr;

  // Drops the old runtime before creating the new one. Assigning directly would build the second
  // while the first still lived, and the two would overlap around the one ScreenManager instance.
  void Boot(double timeScale = 1) {
    rt.reset();
    rt = std::make_unique<Runtime>();
    // Set before the scene loads, so the splash runs under this scale from its first frame.
    rt->SetTimeScale(timeScale);
    rt->RegisterScene("MenuScene", [this](Runtime& r, engine::Scene&) {
      auto& sm = r.CreateObject("Managers").AddComponent<ScreenManager>();
      auto& canvas = r.CreateObject("Canvas");
      canvas.AddComponent<engine::ui::Canvas>();
      auto& splashPage = AddPage(r, "SplashScreen", canvas);
      auto& picture = r.CreateObject("SplashImage", &splashPage);
      picture.AddComponent<engine::ui::RectTransform>().Stretch();
      splashImage = &picture.AddComponent<engine::ui::Image>();
      splashImage->color = splashColour;
      auto& splash = splashPage.AddComponent<SplashScreenController>();
      splash.splashImage = splashImage;
      sm.startScreen = &splash;

      auto& languagePage = AddPage(r, "LanguageSelectionScreen", canvas);
      auto& pl = AddButton(r, "PolishButton", languagePage);
      auto& en = AddButton(r, "EnglishButton", languagePage);
      auto& choice = languagePage.AddComponent<LanguageSelectionScreen>();
      choice.selectPolishBtn = &pl;
      choice.selectEnglishBtn = &en;

      AddPage(r, "MainScreen", canvas).AddComponent<MainScreenController>();
    });
    rt->LoadScene("MenuScene");
  }
  void TearDown() override { rt.reset(); }

  ScreenManager& sm() { return *ScreenManager::Instance(); }
  std::string Active() {
    auto* s = sm().ActiveScreen();
    return s ? ShortTypeName(typeid(*s)) : "none";
  }
  // Unscaled time is used so that a test can slow or stop the game clock and still measure real
  // seconds.
  double Now() const { return rt->time().unscaledTime; }  // real seconds since start
  // Runs whole frames up to an absolute time since Boot, not for a duration. Repeated sums of 1/60
  // can land a hair below the target, and the 1e-9 keeps that from costing an extra frame.
  void RunTo(double realSeconds) {
    while (Now() + 1e-9 < realSeconds) rt->Step(kFrame);
  }
  engine::ui::Button& LanguageButton(const char* name) {
    // Passing true includes inactive objects, which is needed because the buttons are also
    // inspected after their screen has closed.
    return *rt->FindObjectOfType<LanguageSelectionScreen>(true)
                ->object()
                .FindChild(name)
                ->GetComponent<engine::ui::Button>();
  }
  // Starts a fresh app and sits through the splash. The 5 second limit leaves room beyond its
  // roughly 3 seconds, so a splash that hangs fails here instead of looping forever.
  void ToLanguageScreen() {
    Boot();
    ASSERT_TRUE(rt->RunUntil([&] { return Active() == "LanguageSelectionScreen"; }, 5, kFrame));
  }
};

/* ---- splash ---- */

struct SplashCase {
  const char* what;
  double timeScale;
  double notBefore, by;  // real seconds at which the language screen shows
};

// The expected moment is 2 + 1 / timeScale, with 0.1 s allowed on either side. Scale 0.5 gives 2 +
// 2 = 4, and scale 2 gives 2 + 0.5 = 2.5.
const SplashCase kSplashTimes[] = {
    {"defaults: 2 s of picture and 1 s of fade", 1, 2.9, 3.1},
    // the picture's wait is real time; only the fade follows the time scale
    {"slow motion stretches only the fade", 0.5, 3.9, 4.1},
    {"fast forward shortens only the fade", 2, 2.4, 2.6},
};

TEST_F(StartUp, TheSplashShowsTheLanguageScreenAfterItsPictureAndFade) {
  for (const auto& row : kSplashTimes) {
    SCOPED_TRACE(row.what);
    Boot(row.timeScale);
    ASSERT_EQ(Active(), "SplashScreenController");
    // Checking just before and just after the expected moment catches a splash that ends too early
    // as well as one that ends too late.
    RunTo(row.notBefore);
    EXPECT_EQ(Active(), "SplashScreenController");
    RunTo(row.by);
    EXPECT_EQ(Active(), "LanguageSelectionScreen");
    EXPECT_TRUE(sm().screenDataList().empty()) << "the splash is not kept for back";
  }
}

TEST_F(StartUp, TheFadeLowersOnlyThePicturesAlpha) {
  splashColour.a = 0.6f;  // authored below 1: the fade starts by setting it to 1
  Boot();
  RunTo(1.9);
  EXPECT_FLOAT_EQ(splashImage->color.a, 0.6f) << "untouched while the picture is shown";

  while (splashImage->color.a == 0.6f && Now() < 3) rt->Step(kFrame);
  EXPECT_FLOAT_EQ(splashImage->color.a, 1) << "the fade starts from full alpha";
  // The loop above stops on the first frame that shows the new alpha, so the start of the fade is
  // known only to within a frame or two.
  EXPECT_NEAR(Now(), 2, 2 * kFrame);
  float last = splashImage->color.a;
  bool sawHalf = false;
  // The limit of 4 seconds ends the loop if the splash never leaves, and the check on the active
  // screen below then reports it.
  while (Active() == "SplashScreenController" && Now() < 4) {
    rt->Step(kFrame);
    // Leaves before reading the alpha, so that last keeps the final value from a frame in which
    // the splash was still shown.
    if (Active() != "SplashScreenController") break;
    EXPECT_LE(splashImage->color.a, last);
    last = splashImage->color.a;
    // A window one frame wide around the middle of the fade: half a second in, alpha should be 1 -
    // 0.5. The flag makes sure the window was really hit, as otherwise the check could be skipped
    // unnoticed.
    if (Now() >= 2.5 && Now() < 2.5 + kFrame) {
      EXPECT_NEAR(splashImage->color.a, 0.5f, 0.05f);
      sawHalf = true;
    }
  }
  EXPECT_TRUE(sawHalf);
  EXPECT_EQ(Active(), "LanguageSelectionScreen");
  EXPECT_GT(last, 0) << "the last alpha set stays above 0";
  // One frame lowers alpha by about 0.017, so this bound allows roughly three frames between the
  // last value and zero.
  EXPECT_LT(last, 0.05f);
  EXPECT_FLOAT_EQ(splashImage->color.r, 0.9f);
  EXPECT_FLOAT_EQ(splashImage->color.g, 0.8f);
  EXPECT_FLOAT_EQ(splashImage->color.b, 0.7f);
}

TEST_F(StartUp, WithTimeStoppedThePictureStillWaitsRealTimeButTheFadeWaitsForTime) {
  splashColour.a = 0.6f;
  Boot(0);
  RunTo(1.9);
  EXPECT_FLOAT_EQ(splashImage->color.a, 0.6f);
  RunTo(2.1);
  EXPECT_FLOAT_EQ(splashImage->color.a, 1) << "the picture's 2 s are real seconds";
  // Almost eight more real seconds pass while scaled time stands still, so a fade driven by real
  // time would be long over.
  RunTo(10);
  EXPECT_FLOAT_EQ(splashImage->color.a, 1) << "no scaled time, no fade";
  EXPECT_EQ(Active(), "SplashScreenController");

  rt->SetTimeScale(1);
  // The clock starts again at 10 s and the whole 1 s fade is still to come, so the switch belongs
  // near 11 s.
  RunTo(10.9);
  EXPECT_EQ(Active(), "SplashScreenController");
  RunTo(11.1);
  EXPECT_EQ(Active(), "LanguageSelectionScreen");
}

/* ---- language choice ---- */

struct LanguageCase {
  const char* button;
  const char* before;
  const char* chosen;
};

// Each row starts from the other language, so the click causes a real change and not a repeat of
// the current setting.
const LanguageCase kLanguages[] = {
    {"PolishButton", "English", "Polish"},
    {"EnglishButton", "Polish", "English"},
};

TEST_F(StartUp, TheChosenLanguageIsSetBeforeTheMainScreenOpens) {
  for (const auto& row : kLanguages) {
    SCOPED_TRACE(row.button);
    // Needed for each row because the localization outlives Boot and would otherwise keep the
    // previous row's choice.
    language.localization.SetLanguage(row.before);
    ToLanguageScreen();
    // Notes the active screen at the moment of the change. A single entry naming the language
    // screen proves both that the event came once and that it came before the switch.
    std::vector<std::string> activeWhenChanged;
    auto token = language.localization.LanguageChanged.AddListener(
        [&](const std::string&) { activeWhenChanged.push_back(Active()); });

    ASSERT_TRUE(LanguageButton(row.button).Click());
    // The listener refers to a vector local to this round, so it must be gone before the round
    // ends.
    language.localization.LanguageChanged.RemoveListener(token);

    EXPECT_EQ(language.localization.CurrentLanguage(), row.chosen);
    EXPECT_EQ(activeWhenChanged, std::vector<std::string>{"LanguageSelectionScreen"});
    rt->Step(kFrame);
    EXPECT_EQ(Active(), "MainScreenController");
    EXPECT_TRUE(sm().screenDataList().empty());
    auto record = sm().activeScreenData();
    EXPECT_TRUE(record->KeepOnStack);
    EXPECT_TRUE(record->ClearStack);
    ASSERT_TRUE(record->SceneName());
    EXPECT_EQ(*record->SceneName(), "MenuScene");
    // The screen is gone, and its handlers with it.
    EXPECT_FALSE(LanguageButton("PolishButton").onClick.HasListeners());
    EXPECT_FALSE(LanguageButton("EnglishButton").onClick.HasListeners());
  }
}

TEST_F(StartUp, BackOnTheLanguageScreenDoesNothing) {
  ToLanguageScreen();
  // The splash was not kept, so the stack is empty here and Back has no record to open.
  sm().BackToPreviousScreen();
  rt->RunFor(0.2, kFrame);
  EXPECT_EQ(Active(), "LanguageSelectionScreen");
  EXPECT_TRUE(sm().screenDataList().empty());
}

/* ---- onboarding panel ---- */

struct Onboarding : ::testing::Test {
  // Stands in for storage and is shared with the backend. Reading it directly shows what was
  // really saved, not merely what the store holds in memory.
  std::shared_ptr<engine::PrefMap> disk = std::make_shared<engine::PrefMap>();
  Runtime rt;
  SceneObject* panel = nullptr;
  engine::ui::Toggle* toggle = nullptr;
  engine::ui::Button* button = nullptr;
  int authoredClicks = 0;

  void SetUp() override {
    // Installed before the panel is built, so the controller's reads and writes go to this store.
    rt.SetPrefs(std::make_unique<engine::PreferenceStore>(std::make_unique<engine::MemoryPrefsBackend>(disk)));
    panel = rt.Instantiate([&](Runtime& r) {
      auto& p = r.CreateObject("OnBoardingPanel");
      // Off before the controller is added, so each test decides when activation happens and can
      // prepare the stored values first.
      p.SetActive(false);
      auto& t = r.CreateObject("DontShowToggle", &p);
      toggle = &t.AddComponent<engine::ui::Toggle>();
      auto& b = r.CreateObject("GoToMainMenu", &p);
      button = &b.AddComponent<engine::ui::Button>();
      button->onClick.AddListener([this] { ++authoredClicks; });  // the panel's own listener
      auto& c = p.AddComponent<OnBoardingController>();
      c.toggle = toggle;
      c.goToMainMenu = button;
      return &p;
    });
  }
  // Gives null for a key that was never saved, so tests assert on the pointer before they
  // dereference it.
  const engine::PrefValue* Saved(const char* key) const {
    auto it = disk->find(key);
    return it == disk->end() ? nullptr : &it->second;
  }
};

TEST_F(Onboarding, BecomingActiveResetsTheCurrentCodeEachTime) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Starts from 5 and then 6, both saved, so a 0 found afterwards can only come from the
    // activation in that same round.
    rt.prefs().SetInt("CurrentQR", 5 + round);
    rt.prefs().Save();
    panel->SetActive(true);
    ASSERT_NE(Saved("CurrentQR"), nullptr);
    EXPECT_EQ(*Saved("CurrentQR"), engine::PrefValue(std::int32_t{0})) << "stored and saved";
    panel->SetActive(false);
  }
}

TEST_F(Onboarding, TheButtonStoresTheToggleAndLogsIt) {
  panel->SetActive(true);
  struct Tap {
    bool toggleOn;
    const char* stored;
  };
  // The order covers both changes of the toggle and a repeated value, so a tap that leaves the
  // setting as it was must still store and log.
  for (Tap tap : {Tap{false, "Show"}, Tap{true, "dontShow"}, Tap{true, "dontShow"}, Tap{false, "Show"}}) {
    SCOPED_TRACE(tap.stored);
    toggle->SetIsOn(tap.toggleOn);
    // Created anew for each tap, so a message from an earlier tap cannot satisfy this one's check.
    engine::LogCapture log;
    ASSERT_TRUE(button->Click());
    ASSERT_NE(Saved("onBoarding"), nullptr);
    EXPECT_EQ(*Saved("onBoarding"), engine::PrefValue(std::string(tap.stored))) << "stored and saved";
    EXPECT_TRUE(log.Contains(std::string("saved toggle:  ") + tap.stored));
  }
  EXPECT_EQ(authoredClicks, 4) << "the panel's own listener runs beside it";
}

TEST_F(Onboarding, BecomingInactiveRemovesEveryListenerOfTheButton) {
  panel->SetActive(true);
  // One is the listener added while building the panel, the other is the controller's own, added
  // on activation.
  EXPECT_EQ(button->onClick.ListenerCount(), 2u);
  panel->SetActive(false);
  EXPECT_FALSE(button->onClick.HasListeners()) << "the authored one too";

  // Shown again: only the panel's own handler is back, once.
  panel->SetActive(true);
  EXPECT_EQ(button->onClick.ListenerCount(), 1u);
  toggle->SetIsOn(true);
  engine::LogCapture log;
  ASSERT_TRUE(button->Click());
  // Exactly one message shows that a second activation does not stack a second handler on the
  // button.
  EXPECT_EQ(log.Count("saved toggle:  dontShow"), 1);
  // Removal on deactivation also took the listener added in SetUp, and nothing adds it back, so
  // its counter never moves.
  EXPECT_EQ(authoredClicks, 0);
}

}  // namespace
