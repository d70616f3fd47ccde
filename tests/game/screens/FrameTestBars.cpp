// The top and bottom bars on small menu and AR scenes, and the element
// scale that ignores the canvas scaling.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/animals/InventoryScreenController.h"
#include "game/animals/MainScreenController.h"
#include "game/progress/PlayTimeManager.h"
#include "game/progress/ScoreManager.h"
#include "game/progress/ScoreScreenController.h"
#include "game/qr/ScanQrScreen.h"
#include "game/screens/BottomBarScript.h"
#include "game/screens/IgnoreCanvasScaler.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TopBarScript.h"
#include "game/screens/TypeName.h"
#include "platform/l10n/Localization.h"

using namespace kelvorn;
using engine::Runtime;
using engine::SceneObject;
using platform::l10n::Localization;

namespace {

// SetUp registers the template under this key and AddBars stores it in each top bar, so an info
// tap finds the template only while both use the same constant.
constexpr const char* kInstructions = "Templates/TestInstructions";

// What the instructions template builds; counted by the info test.
struct InstructionOverlay : engine::Component {};

// Makes its own English localization the current one and puts the former one back on destruction,
// so that a language chosen in one test does not leak into the next.
struct ScopedLanguage {
  Localization localization{{}, platform::l10n::English};
  // Must stay declared after localization: members are initialised in order, and this line hands
  // out that member's address.
  Localization* previous = Localization::SetCurrent(&localization);
  ~ScopedLanguage() { Localization::SetCurrent(previous); }
};

// Builds the least a clickable button needs here: a rect, an image and the button, with the image
// as its target graphic. The object's name matters, because TopButton and BottomButton find it
// again by that name.
engine::ui::Button& AddButton(Runtime& r, const char* name, SceneObject& parent) {
  auto& o = r.CreateObject(name, &parent);
  o.AddComponent<engine::ui::RectTransform>();
  auto& image = o.AddComponent<engine::ui::Image>();
  auto& button = o.AddComponent<engine::ui::Button>();
  button.targetGraphic = &image;
  return button;
}

// Adds a page that is switched off before its screen component T goes on. The page therefore
// starts hidden, and its bars can be filled in before the manager shows it.
template <typename T>
SceneObject& AddPage(Runtime& r, const char* name, SceneObject& canvas) {
  auto& page = r.CreateObject(name, &canvas);
  page.AddComponent<engine::ui::RectTransform>().Stretch();
  page.SetActive(false);
  page.AddComponent<T>();
  return page;
}

// "MenuScene": the three managers, main (start), inventory and score pages,
// each with both bars. "chryste_panie": a manager copy and the scan page with
// a top bar. The logos are two distinct pictures.
struct Bars : ::testing::Test {
  ScopedLanguage language;  // outlives the runtime
  // Both textures are 2 by 2, but the tests compare the shared pointers, so equal size cannot make
  // one logo pass for the other.
  engine::TexturePtr polishLogo = std::make_shared<engine::Texture>(2, 2);
  engine::TexturePtr englishLogo = std::make_shared<engine::Texture>(2, 2);
  Runtime rt;

  // Adds the bars below a page that is still inactive, so the button and logo fields are all set
  // before the scripts are first shown. Each page gets its own bars, which is why a reference to
  // one page's bar does not follow a change of screen.
  void AddBars(Runtime& r, SceneObject& page, bool bottom = true) {
    auto& top = r.CreateObject("TopBar", &page);
    top.AddComponent<engine::ui::RectTransform>();
    auto& info = AddButton(r, "InfoButton", top);
    auto& home = AddButton(r, "HomeButton", top);
    auto& back = AddButton(r, "BackButton", top);
    auto& logo = r.CreateObject("Logo", &top);
    logo.AddComponent<engine::ui::RectTransform>();
    auto& logoImage = logo.AddComponent<engine::ui::Image>();
    auto& script = top.AddComponent<TopBarScript>();
    script.infoButton = &info;
    script.homeButton = &home;
    script.backButton = &back;
    script.logoImage = &logoImage;
    script.polishLogoSprite = polishLogo;
    script.englishLogoSprite = englishLogo;
    script.instructionScreen = kInstructions;
    // The scan page stops here. A test on that page has to go through TopButton, since
    // BottomButton would find no bar to look in.
    if (!bottom) return;
    auto& bar = r.CreateObject("BottomBar", &page);
    bar.AddComponent<engine::ui::RectTransform>();
    auto& score = AddButton(r, "ScoreButton", bar);
    auto& scan = AddButton(r, "ScanButton", bar);
    auto& animals = AddButton(r, "MyAnimalsButton", bar);
    auto& b = bar.AddComponent<BottomBarScript>();
    b.scoreButton = &score;
    b.scanButton = &scan;
    b.myAnimalsButton = &animals;
  }

  // Registers the builders first and then loads the menu. A builder runs again each time its scene
  // is loaded, so coming back from the AR scene creates new pages and bars, and references taken
  // before the switch must not be used after it.
  void SetUp() override {
    rt.RegisterTemplate(kInstructions, [](Runtime& r) {
      auto& o = r.CreateObject("InstructionScreen");
      // Each run of the template adds one more marker component, so counting the markers counts
      // the overlays.
      o.AddComponent<InstructionOverlay>();
      return &o;
    });
    rt.RegisterScene("MenuScene", [this](Runtime& r, engine::Scene&) {
      auto& managers = r.CreateObject("Managers");
      auto& sm = managers.AddComponent<ScreenManager>();
      managers.AddComponent<PlayTimeManager>();
      managers.AddComponent<ScoreManager>();
      auto& canvas = r.CreateObject("Canvas");
      canvas.AddComponent<engine::ui::Canvas>();
      auto& main = AddPage<MainScreenController>(r, "MainScreen", canvas);
      AddBars(r, main);
      AddBars(r, AddPage<InventoryScreenController>(r, "InventoryScreen", canvas));
      AddBars(r, AddPage<ScoreScreenController>(r, "ScoreScreen", canvas));
      // Set last because the page has to exist first. The manager reads it when it starts up.
      sm.startScreen = main.GetComponent<MainScreenController>();
    });
    rt.RegisterScene("chryste_panie", [this](Runtime& r, engine::Scene&) {
      // When this scene is entered from the menu, the menu's manager is still alive and this copy
      // removes itself. What is shown then comes from the request, not from this copy's start
      // screen.
      auto& copy = r.CreateObject("Managers").AddComponent<ScreenManager>();
      auto& canvas = r.CreateObject("Canvas");
      canvas.AddComponent<engine::ui::Canvas>();
      auto& scan = AddPage<ScanQrScreen>(r, "ScanScreen", canvas);
      // This test is about the request that reaches the scan screen, not
      // about its camera work: the screen component stays switched off.
      scan.GetComponent<ScanQrScreen>()->SetEnabled(false);
      AddBars(r, scan, false);
      copy.startScreen = scan.GetComponent<ScanQrScreen>();
    });
    rt.LoadScene("MenuScene");
    rt.Step(1.0 / 60);
  }

  // Dereferences the singleton unchecked, so a scene with a manager must have been loaded.
  // Instance gives null when there is none.
  ScreenManager& sm() { return *ScreenManager::Instance(); }
  // typeid on the dereferenced pointer yields the concrete screen class rather than the base
  // class, which is what the expected names refer to.
  std::string Active() {
    auto* s = sm().ActiveScreen();
    return s ? ShortTypeName(typeid(*s)) : "none";
  }
  // Lists the back stack from oldest to newest, so the last name is the screen Back would open.
  std::vector<std::string> Stack() {
    std::vector<std::string> out;
    for (auto& r : sm().screenDataList()) out.push_back(ShortTypeName(r->ScreenType));
    return out;
  }
  // The bar on the active screen (the only active one of its kind).
  TopBarScript& TopBar() { return *rt.FindObjectOfType<TopBarScript>(); }
  // Looks the bar up anew on each call, because the active bar changes with the screen. A misspelt
  // name would dereference null instead of failing an assertion.
  engine::ui::Button& TopButton(const char* name) {
    return *TopBar().object().FindChild(name)->GetComponent<engine::ui::Button>();
  }
  engine::ui::Button& BottomButton(const char* name) {
    return *rt.FindObjectOfType<BottomBarScript>()->object().FindChild(name)->GetComponent<engine::ui::Button>();
  }
  // Requires the click to be accepted and then lets time run, since a button may ask for a screen
  // in another scene. A failed ASSERT leaves only this helper, so the calling test goes on after
  // it.
  void Press(engine::ui::Button& b) {
    ASSERT_TRUE(b.Click());
    rt.RunFor(0.2);  // room for a scene load
  }
  // Presses a bottom button and checks where it led, so the steps that follow start from a known
  // screen. It needs a page with a bottom bar to be active.
  void Go(const char* bottomButton, const char* expected) {
    Press(BottomButton(bottomButton));
    ASSERT_EQ(Active(), expected);
  }
};

/* ---- top bar ---- */

TEST_F(Bars, HomeOnTheMainScreenOnlyEmptiesTheStack) {
  ASSERT_EQ(Active(), "MainScreenController");
  // Kept to compare identity later: showing the main screen anew would put a different record in
  // its place.
  auto shown = sm().activeScreenData();
  // Plants one entry by hand. Without it the stack would be empty anyway, and the check after Home
  // would prove nothing.
  sm().SetNewScreenStack({std::make_shared<ScreenData>(typeid(InventoryScreenController), "MenuScene", nullptr,
                                                       true, false)});
  Press(TopButton("HomeButton"));
  EXPECT_EQ(Active(), "MainScreenController");
  EXPECT_TRUE(Stack().empty());
  EXPECT_EQ(sm().activeScreenData(), shown) << "the main screen is not shown again";

  // From another screen home clears the stack; the screen it leaves is kept
  // on it as its own record asked.
  Go("ScoreButton", "ScoreScreenController");
  // The start record is not kept, so leaving the main screen pushed nothing. Leaving the score
  // screen did push it, hence one entry and not two.
  Go("MyAnimalsButton", "InventoryScreenController");
  ASSERT_EQ(Stack(), std::vector<std::string>{"ScoreScreenController"});
  // Home first clears the score entry and then leaves the inventory, whose record has KeepOnStack,
  // so the stack goes from score to inventory instead of becoming empty.
  Press(TopButton("HomeButton"));
  EXPECT_EQ(Active(), "MainScreenController");
  EXPECT_EQ(Stack(), std::vector<std::string>{"InventoryScreenController"});
  EXPECT_TRUE(sm().activeScreenData()->KeepOnStack);
  EXPECT_TRUE(sm().activeScreenData()->ClearStack);
}

TEST_F(Bars, BackWithoutABackEventGoesBackThroughTheStack) {
  Go("ScoreButton", "ScoreScreenController");
  Go("MyAnimalsButton", "InventoryScreenController");
  // The stack holds only the score screen here. Back pops it and does not push the inventory it
  // leaves, so the second press finds nothing to open.
  Press(TopButton("BackButton"));
  EXPECT_EQ(Active(), "ScoreScreenController");
  EXPECT_TRUE(Stack().empty());
  Press(TopButton("BackButton"));  // empty stack: nothing
  EXPECT_EQ(Active(), "ScoreScreenController");
}

TEST_F(Bars, ABackEventReplacesBackForGoodEvenWithoutListeners) {
  Go("ScoreButton", "ScoreScreenController");
  Go("MyAnimalsButton", "InventoryScreenController");
  auto& bar = TopBar();
  int raised = 0;
  // Asking for the event is what creates it, and from then on the back button raises it instead of
  // using the screen manager. Adding a listener is not the deciding step, as the second half
  // shows.
  auto token = bar.BackButtonOnClick().AddListener([&] { ++raised; });
  EXPECT_EQ(&bar.BackButtonOnClick(), &bar.BackButtonOnClick()) << "created once";

  Press(TopButton("BackButton"));
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(Active(), "InventoryScreenController");
  EXPECT_EQ(Stack(), std::vector<std::string>{"ScoreScreenController"});

  // Takes away the last listener while the event itself stays. The next press therefore raises
  // nothing that counts, and the screen and the stack still do not move.
  bar.BackButtonOnClick().RemoveListener(token);
  Press(TopButton("BackButton"));
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(Active(), "InventoryScreenController") << "an empty back event still replaces going back";
  EXPECT_EQ(Stack(), std::vector<std::string>{"ScoreScreenController"});
}

TEST_F(Bars, TheLogoFollowsTheLanguageAtOnce) {
  // No frame is run between the language changes and the checks below, so they pass only if the
  // bar reacts inside SetLanguage itself.
  auto& logo = *TopBar().logoImage;
  EXPECT_EQ(logo.sprite, englishLogo);
  language.localization.SetLanguage("Polish");
  EXPECT_EQ(logo.sprite, polishLogo);
  language.localization.SetLanguage("English");
  EXPECT_EQ(logo.sprite, englishLogo);

  // A bar shown later picks up the language when it becomes active.
  language.localization.SetLanguage("Polish");
  // The score bar was inactive during the change and so missed the event. Its logo is right only
  // because it reads the current language on activation.
  Go("ScoreButton", "ScoreScreenController");
  EXPECT_EQ(TopBar().logoImage->sprite, polishLogo);
}

TEST_F(Bars, AnUnknownLanguageKeepsTheLogoAndIsLogged) {
  auto& bar = TopBar();
  // Started after the bar is up, so only the two calls below are counted: one error for the
  // unknown name and one for the empty name, two in all.
  engine::LogCapture log;
  bar.SetLogoImage("Klingon");
  bar.SetLogoImage("");
  EXPECT_EQ(log.Count("Unrecognized language."), 2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unrecognized language."));
  EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "Unrecognized language."));
  EXPECT_EQ(bar.logoImage->sprite, englishLogo);
}

TEST_F(Bars, AnInactiveBarNoLongerFollowsTheLanguage) {
  // Taken before leaving, because TopBar() finds the score bar afterwards. The main page is only
  // deactivated, so this reference stays valid.
  auto& mainBar = TopBar();
  Go("ScoreButton", "ScoreScreenController");
  language.localization.SetLanguage("Polish");
  EXPECT_EQ(mainBar.logoImage->sprite, englishLogo) << "unsubscribed when its screen went";
  EXPECT_EQ(TopBar().logoImage->sprite, polishLogo);
}

TEST_F(Bars, ABarLeavesTheListenersOfALocalizationInstalledSinceAlone) {
  // Another instance installed while the main bar is up, with listeners of
  // its own; then the main bar goes.
  Localization other{{}, platform::l10n::English};
  // The main bar is still subscribed to the fixture's localization at this point. When it goes, it
  // must unsubscribe from the instance it joined, not from whichever one is current by then.
  Localization::SetCurrent(&other);
  int heard = 0;
  // If the leaving bar handed its old token to this instance and it matched one of these twenty,
  // heard would end below 20.
  for (int i = 0; i < 20; ++i) other.LanguageChanged.AddListener([&](const std::string&) { ++heard; });
  Go("ScoreButton", "ScoreScreenController");

  other.SetLanguage("Polish");
  EXPECT_EQ(heard, 20);
  EXPECT_EQ(TopBar().logoImage->sprite, polishLogo);
  // The score bar leaves and the inventory bar joins, so the count is 20 + 1. A bar that failed to
  // unsubscribe would make it 22.
  Go("MyAnimalsButton", "InventoryScreenController");
  EXPECT_EQ(other.LanguageChanged.ListenerCount(), 21u) << "ours and the one bar now up";
  // The local instance ends with this test body while the fixture's runtime still lives, so it
  // must not remain the current one.
  Localization::SetCurrent(&language.localization);
}

TEST_F(Bars, EachInfoTapCreatesOneMoreOverlay) {
  // The overlays add up, 1, 2 and then 3, because a tap does not replace or close an earlier one.
  // They also bypass the screen manager, which keeps the main screen as its active screen.
  for (std::size_t taps = 1; taps <= 3; ++taps) {
    Press(TopButton("InfoButton"));
    EXPECT_EQ(rt.FindObjectsOfType<InstructionOverlay>().size(), taps);
  }
  EXPECT_EQ(Active(), "MainScreenController");
}

/* ---- bottom bar ---- */

TEST_F(Bars, BottomButtonsKeepTheScreenOnTheStackWithoutClearingIt) {
  Go("ScoreButton", "ScoreScreenController");
  // Starting on the score screen with an empty stack, the first press pushes score and the second
  // pushes inventory. A request that cleared the stack would leave the size at 1 the second time.
  for (const char* button : {"MyAnimalsButton", "ScoreButton"}) {
    SCOPED_TRACE(button);
    auto before = Stack();
    Press(BottomButton(button));
    auto record = sm().activeScreenData();
    EXPECT_TRUE(record->KeepOnStack);
    EXPECT_FALSE(record->ClearStack);
    EXPECT_EQ(Stack().size(), before.size() + 1) << "the stack was kept and the screen left pushed";
  }
  EXPECT_EQ(Stack(), (std::vector<std::string>{"ScoreScreenController", "InventoryScreenController"}));
}

TEST_F(Bars, ScanLoadsTheArSceneAndBackThroughItsBarComesHome) {
  Go("ScoreButton", "ScoreScreenController");
  Press(BottomButton("ScanButton"));
  ASSERT_EQ(Active(), "ScanQrScreen");
  // The scene name can be absent, so its presence is asserted before it is dereferenced.
  ASSERT_TRUE(sm().activeSceneName());
  EXPECT_EQ(*sm().activeSceneName(), "chryste_panie");
  EXPECT_EQ(*sm().activeScreenData()->SceneName(), "chryste_panie");
  EXPECT_TRUE(sm().activeScreenData()->KeepOnStack);
  EXPECT_FALSE(sm().activeScreenData()->ClearStack);
  EXPECT_EQ(Stack(), std::vector<std::string>{"ScoreScreenController"});

  // The scan page's own bar has no back event: back loads the menu again.
  Press(TopButton("BackButton"));
  EXPECT_EQ(Active(), "ScoreScreenController");
  EXPECT_EQ(*sm().activeSceneName(), "MenuScene");
  // The scan record had KeepOnStack, yet Back does not push the screen it leaves, so nothing
  // remains once the score entry is popped.
  EXPECT_TRUE(Stack().empty());
}

TEST_F(Bars, HomeOnTheArScenesScreenLoadsTheMenuWithTheMainScreen) {
  Go("ScoreButton", "ScoreScreenController");
  Press(BottomButton("ScanButton"));
  ASSERT_EQ(Active(), "ScanQrScreen");
  ASSERT_EQ(*sm().activeSceneName(), "chryste_panie");

  Press(TopButton("HomeButton"));
  EXPECT_EQ(Active(), "MainScreenController");
  ASSERT_TRUE(sm().activeSceneName());
  EXPECT_EQ(*sm().activeSceneName(), "MenuScene");
  // Loading the menu ran its builder again, so this is a new main screen object, and the lookup
  // has to come after the switch.
  EXPECT_TRUE(rt.FindObjectOfType<MainScreenController>()->object().activeInHierarchy());
  // The same request as home in the menu: kept, and the stack cleared.
  EXPECT_EQ(*sm().activeScreenData()->SceneName(), "MenuScene");
  EXPECT_TRUE(sm().activeScreenData()->KeepOnStack);
  EXPECT_TRUE(sm().activeScreenData()->ClearStack);
  EXPECT_EQ(Stack(), std::vector<std::string>{"ScanQrScreen"}) << "the screen it left, as its record asked";
}

/* ---- a scale that ignores the canvas ---- */

struct ScaleCase {
  const char* what;
  int width, height;
  float match;
  float expected;
};

// Each ratio is the reference side over the screen side, with 1080 by 1920 as the reference. For
// 2160 by 960 the ratios are 0.5 and 2, and the even weighted sum is 1.25, where a log average
// would give 1. That row is the one that tells the two formulas apart.
const ScaleCase kScales[] = {
    {"half the reference, either side", 540, 960, 0.5f, 2},
    {"the reference itself", 1080, 1920, 0.5f, 1},
    // the match weighs the width ratio, 1 - match the height ratio
    {"match 1: the width ratio", 540, 1920, 1, 2},
    {"match 0: the height ratio", 540, 1920, 0, 1},
    // a plain weighted sum of the two ratios, not the canvas's log average
    {"wide screen, half and half", 2160, 960, 0.5f, 0.5f * 0.5f + 2 * 0.5f},
};

// Owns a runtime holding a canvas, a panel and an element. The panel in between means the scaler
// has to search past its direct parent. The scaler pointer is borrowed from the runtime.
struct Scaled {
  Runtime rt;
  IgnoreCanvasScaler* scaler = nullptr;

  Scaled(int width, int height, float match, bool withCanvasScaler = true) {
    // Has to come before the objects are built, because the element works out its scale from the
    // screen size as it is created.
    engine::Input::Of(rt).SetScreenSize(width, height);
    scaler = rt.Instantiate([&](Runtime& r) {
                   auto& canvas = r.CreateObject("Canvas");
                   canvas.AddComponent<engine::ui::Canvas>();
                   // Without this component the match value goes unused and the element finds no
                   // reference size to work from.
                   if (withCanvasScaler) {
                     auto& cs = canvas.AddComponent<engine::ui::CanvasScaler>();
                     cs.referenceResolution = {1080, 1920};
                     cs.matchWidthOrHeight = match;
                   }
                   auto& panel = r.CreateObject("Panel", &canvas);
                   panel.AddComponent<engine::ui::RectTransform>();
                   auto& element = r.CreateObject("Element", &panel);
                   element.AddComponent<engine::ui::RectTransform>();
                   element.AddComponent<IgnoreCanvasScaler>();
                   return &canvas;
                 })
                  ->FindChild("Panel")
                  ->FindChild("Element")
                  ->GetComponent<IgnoreCanvasScaler>();
  }
  engine::Vec3 scale() const { return scaler->object().localScale(); }
};

TEST(IgnoreCanvasScalerTest, ScaleFromTheNearestCanvasScalerWhenCreated) {
  for (const auto& row : kScales) {
    SCOPED_TRACE(row.what);
    // No frame is run after this, so the scale must already be in place when building ends. All
    // three axes get the same factor, z included.
    Scaled s(row.width, row.height, row.match);
    EXPECT_FLOAT_EQ(s.scale().x, row.expected);
    EXPECT_FLOAT_EQ(s.scale().y, row.expected);
    EXPECT_FLOAT_EQ(s.scale().z, row.expected);
    EXPECT_EQ(s.scaler->currentWidth(), row.width);
    EXPECT_EQ(s.scaler->currentHeight(), row.height);
  }
}

TEST(IgnoreCanvasScalerTest, FollowsAResizeAtTheNextUiPass) {
  Scaled s(540, 960, 0.5f);
  s.rt.Step(1.0 / 60);
  ASSERT_FLOAT_EQ(s.scale().x, 2);

  // Changes the size through Screen, while the later resize goes through Input. Both routes have
  // to reach the element.
  engine::Screen::SetSize(1080, 1920);
  EXPECT_FLOAT_EQ(s.scale().x, 2) << "not before the UI pass";
  s.rt.Step(1.0 / 60);
  EXPECT_FLOAT_EQ(s.scale().x, 1);
  EXPECT_EQ(s.scaler->currentWidth(), 1080);

  engine::Input::Of(s.rt).SetScreenSize(360, 640);  // a rotation or a window resize
  s.rt.Step(1.0 / 60);
  // 1080 / 360 and 1920 / 640 are both 3, so the match value plays no part in the result.
  EXPECT_FLOAT_EQ(s.scale().x, 3);
  EXPECT_FLOAT_EQ(s.scale().y, 3);
}

TEST(IgnoreCanvasScalerTest, WithoutCanvasScalingTheScaleIsLeftAlone) {
  Scaled s(540, 960, 0.5f, false);
  s.rt.Step(1.0 / 60);
  EXPECT_FLOAT_EQ(s.scale().x, 1);
  // The element records a width only when it has computed a scale, so 0 shows that it left its
  // transform untouched.
  EXPECT_EQ(s.scaler->currentWidth(), 0);
}

}  // namespace
