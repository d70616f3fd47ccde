// The main screen of the real menu scene as a player meets it: the
// onboarding panel over a run and across runs, and the timer widget at rest
// and slid in, on the phone's and the desktop window's screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/Game.h"
#include "engine/input/Input.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFinds.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecorderOutput.h"
#include "engine/render/Renderer.h"
#include "engine/video/VideoPlayer.h"
#include "game/animals/InventoryScreenController.h"
#include "game/animals/MainScreenController.h"
#include "game/qr/ScanQrScreen.h"
#include "game/screens/ScreenManager.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/camera/FeedFactory.h"
#include "platform/camera/VirtualCameraFeed.h"

using namespace kelvorn;
using engine::Rect;

namespace {

constexpr double kFrame = 1.0 / 60;

struct Language {
  const char* name;
  const char* button;  // on the language screen
};
const Language kLanguages[] = {{"English", "EnglishButton"}, {"Polish", "PolishButton"}};
void PrintTo(const Language& l, std::ostream* os) { *os << l.name; }

// One run of the game on a store that outlives it, so a second run starts
// from what the first one saved.
struct GameRun {
  platform::ar::ScopedSimulatedDevice device{[] {
    platform::ar::SimulatedDevice d;
    d.availability = platform::ar::DeviceAvailability::Unsupported;
    d.checkFrames = 2;
    return d;
  }()};
  // The scan screen's camera: a virtual one, never a webcam of the machine.
  platform::camera::ScopedFeedFactory feeds{
      [] { return std::make_shared<platform::camera::VirtualCameraFeed>(); }};
  content::GameSession game;
  engine::Runtime& rt;

  GameRun(std::shared_ptr<engine::PrefMap> disk, engine::Vec2 screen = {1080, 1920})
      : game(Options(std::move(disk), screen)), rt(game.runtime()) {}
  // These runs are of a player who has seen the instructions, so none lie over the page.
  static std::shared_ptr<engine::PrefMap> SeenInstructions() {
    auto disk = std::make_shared<engine::PrefMap>();
    (*disk)["INFO_VIEWED"] = 1;
    return disk;
  }

  static content::GameSession::Options Options(std::shared_ptr<engine::PrefMap> disk, engine::Vec2 screen) {
    content::GameSession::Options o;
    o.beforeFirstScene = [disk, screen](engine::Runtime& r) {
      r.SetPrefs(std::make_unique<engine::PreferenceStore>(std::make_unique<engine::MemoryPrefsBackend>(disk)));
      engine::Input::Of(r).SetScreenSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
    };
    return o;
  }

  // Through the splash and the language choice, as at every start.
  void ToMainScreen(const Language& language) {
    rt.RunFor(3.3, kFrame);
    Tap(language.button);
    ASSERT_TRUE(Showing<MainScreenController>());
  }
  template <typename T>
  bool Showing() {
    rt.RunUntil([] { return dynamic_cast<T*>(ScreenManager::Instance()->ActiveScreen()) != nullptr; }, 2, kFrame);
    auto* s = ScreenManager::Instance()->ActiveScreen();
    return dynamic_cast<T*>(s) && s->object().activeInHierarchy();
  }
  void TapAt(engine::Vec2 point) {
    engine::Input::Of(rt).Tap(point);
    rt.RunFor(0.1, kFrame);
  }
  void Tap(const char* objectName) {
    auto* button = engine::ui::FindButton(rt, objectName);
    ASSERT_NE(button, nullptr) << objectName;
    TapAt(button->GetComponent<engine::ui::RectTransform>()->WorldCenter());
  }
  bool Sees(const std::string& text) {
    for (const auto& t : engine::ui::VisibleTexts(rt))
      if (t.text == text) return true;
    return false;
  }
  std::string Term(const char* term) { return game.localization().GetText(term); }
  bool PanelShown() { return Sees(Term("ONBOARDING_TEXT")); }
  // Taps the panel's button where its label is drawn, as a finger would.
  void TapLetsGo() {
    auto* button = engine::ui::FindButtonByLabel(rt, Term("ONBOARDING_OK"));
    ASSERT_NE(button, nullptr) << "no visible button " << Term("ONBOARDING_OK");
    TapAt(button->GetComponent<engine::ui::RectTransform>()->WorldCenter());
  }
  engine::SceneObject& Named(const char* name) {
    auto* o = rt.Find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  Rect RectOf(const char* name) { return Named(name).GetComponent<engine::ui::RectTransform>()->WorldRect(); }
};

std::string Stored(const engine::PrefMap& disk, const char* key) {
  auto it = disk.find(key);
  if (it == disk.end()) return "<none>";
  const auto* s = std::get_if<std::string>(&it->second);
  return s ? *s : "<not a string>";
}

bool Inside(const Rect& inner, const Rect& outer) {
  constexpr float e = 0.01f;
  return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
         inner.y + inner.height <= outer.y + outer.height + e;
}
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class Onboarding : public ::testing::TestWithParam<Language> {};

// A run: the panel greets the player, survives leaving the main screen and
// coming back, closes from its button, and stays closed for the rest of the
// run, also after the menu scene is built again by a trip to the AR scene.
TEST_P(Onboarding, ShowsAtStartClosesFromItsButtonAndStaysClosedForTheRun) {
  auto disk = GameRun::SeenInstructions();
  GameRun run(disk);
  run.ToMainScreen(GetParam());
  EXPECT_TRUE(run.PanelShown());
  EXPECT_TRUE(run.Sees(run.Term("ONBOARDING_DONT_SHOW")));

  // Away and back with the panel open: it is still there and still closes.
  run.Tap("MyAnimalsButton");
  ASSERT_TRUE(run.Showing<InventoryScreenController>());
  EXPECT_FALSE(run.PanelShown());
  run.Tap("BackButton");
  ASSERT_TRUE(run.Showing<MainScreenController>());
  EXPECT_TRUE(run.PanelShown());
  run.TapLetsGo();
  EXPECT_FALSE(run.PanelShown()) << "Let's go closes the panel after coming back";
  EXPECT_EQ(Stored(*disk, "onBoarding"), "Show") << "the button still saves the toggle";
  EXPECT_TRUE(run.Showing<MainScreenController>());

  // Closed, it stays closed on the main screen of a menu scene built anew.
  run.Tap("ScanButton");
  ASSERT_TRUE(run.Showing<ScanQrScreen>());
  run.Tap("HomeButton");
  ASSERT_TRUE(run.Showing<MainScreenController>());
  EXPECT_FALSE(run.PanelShown()) << "not again within the run";
  run.Tap("MyAnimalsButton");
  run.Tap("BackButton");
  ASSERT_TRUE(run.Showing<MainScreenController>());
  EXPECT_FALSE(run.PanelShown());
}

// Across runs: closed without the tick, it greets the next start again;
// ticked (by its label, as a child would tap it) it never comes back.
TEST_P(Onboarding, TheNextRunShowsItUntilTheLabelTicksDontShowAgain) {
  auto disk = GameRun::SeenInstructions();
  {
    GameRun first(disk);
    first.ToMainScreen(GetParam());
    ASSERT_TRUE(first.PanelShown());
    first.TapLetsGo();
    ASSERT_EQ(Stored(*disk, "onBoarding"), "Show");
  }
  {
    GameRun second(disk);
    second.ToMainScreen(GetParam());
    ASSERT_TRUE(second.PanelShown()) << "not ticked: shown at the next start";

    auto& toggle = *second.Named("DontShowToggle").GetComponent<engine::ui::Toggle>();
    ASSERT_FALSE(toggle.isOn());
    const auto& checkmark = *toggle.graphic;
    EXPECT_FALSE(checkmark.isActiveAndEnabled()) << "the box is drawn empty";
    auto* label = second.Named("DontShowToggle").FindChild("Label");
    ASSERT_NE(label, nullptr);
    second.TapAt(label->GetComponent<engine::ui::RectTransform>()->WorldCenter());
    EXPECT_TRUE(toggle.isOn()) << "the label ticks the box";
    EXPECT_TRUE(checkmark.isActiveAndEnabled()) << "the tick is drawn";
    second.TapLetsGo();
    EXPECT_FALSE(second.PanelShown());
    EXPECT_EQ(Stored(*disk, "onBoarding"), "dontShow");
  }
  {
    GameRun third(disk);
    third.ToMainScreen(GetParam());
    EXPECT_FALSE(third.PanelShown()) << "dontShow stored: not at start";
    EXPECT_FALSE(third.Named("MainScreen").FindChild("IntroImage")->FindChild("OnBoardingPanel")->activeInHierarchy());
    third.Tap("ScanButton");
    ASSERT_TRUE(third.Showing<ScanQrScreen>());
    third.Tap("HomeButton");
    ASSERT_TRUE(third.Showing<MainScreenController>());
    EXPECT_FALSE(third.PanelShown()) << "nor after the menu is built again";
  }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, Onboarding, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

/* ---- the first start: instructions, then the intro ---- */

class FirstStart : public ::testing::TestWithParam<Language> {};

// The instructions lie over the main screen; closing them plays the built
// intro of the language, decoded for real: its pictures are drawn between
// the bars where the poster was, and its sound plays.
TEST_P(FirstStart, TheInstructionsThenTheIntroInTheLanguageWithItsSound) {
  GameRun run(std::make_shared<engine::PrefMap>());
  auto recorder = std::make_shared<engine::RecorderOutput>();
  engine::AudioSystem::Of(run.rt).SetOutput(recorder);
  run.ToMainScreen(GetParam());
  EXPECT_TRUE(run.Sees(run.Term("INFO_HEADER")));
  EXPECT_TRUE(run.Sees(run.Term("INFO_TITLE_1")));

  run.Tap("InfoBackButton");
  auto& video = *run.Named("IntroVideo").GetComponent<engine::VideoPlayer>();
  // Each frame waits for the decoder, as the simulator does, so no picture is skipped.
  for (int n = 0; n < 600 && video.framesShown() < 10; ++n) {
    run.rt.WaitForJobs();
    run.rt.Step(kFrame);
  }
  ASSERT_GE(video.framesShown(), 10) << video.url();
  EXPECT_FALSE(run.Sees(run.Term("INFO_HEADER")));
  EXPECT_FALSE(run.Sees(run.Term("MAIN_TITLE"))) << "the poster is away while the intro plays";
  EXPECT_EQ(video.width(), 544);
  EXPECT_EQ(video.height(), 752);
  EXPECT_GT(video.length(), 45) << "about a minute";
  EXPECT_LT(video.length(), 100);
  const std::string stem = std::string("intro_") + GetParam().name;
  const auto* sound = recorder->Last(stem);
  ASSERT_NE(sound, nullptr) << "the intro's sound was not played";
  EXPECT_TRUE(sound->playing());

  // What is on the screen in the middle of the film is the film's own picture.
  auto& renderer = engine::Renderer::Of(run.rt);
  const engine::Texture& screen = renderer.ReadScreen();
  const Rect film = run.RectOf("IntroVideoPicture");
  const auto& frame = *video.targetTexture;
  int close = 0, total = 0;
  for (float fx : {0.3f, 0.5f, 0.7f})
    for (float fy : {0.3f, 0.5f, 0.7f}) {
      const auto a = screen.GetPixel(int(film.x + film.width * fx), int(film.y + film.height * fy));
      const auto b = frame.GetPixel(int(frame.width() * fx), int(frame.height() * fy));
      close += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.15f;
      ++total;
    }
  EXPECT_GE(close, total - 1) << "the film is drawn where it plays";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, FirstStart, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

/* ---- the timer widget ---- */

struct ScreenCase {
  const char* what;
  engine::Vec2 size;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.what; }
const ScreenCase kScreens[] = {
    {"phone", {1080, 1920}},
    {"desktop window", {540, 960}},
    {"taller phone", {1080, 2340}},
};

class TimerWidgetRest : public ::testing::TestWithParam<ScreenCase> {};

// Where the widget rests and where it slides to, every text on it is either
// wholly off the screen or wholly readable, never cut at the edge; its tab
// is always in reach; and the onboarding panel leaves the slid-in widget in
// view.
TEST_P(TimerWidgetRest, RestsHiddenAndSlidesInWhole) {
  const engine::Vec2 screenSize = GetParam().size;
  const Rect screen{0, 0, screenSize.x, screenSize.y};
  GameRun run(GameRun::SeenInstructions(), screenSize);
  run.ToMainScreen(kLanguages[0]);
  ASSERT_TRUE(run.PanelShown());

  const char* texts[] = {"TimerScore", "TimerTime"};
  auto measure = [&](const char* name) {
    auto& text = *run.Named(name).GetComponent<engine::ui::Text>();
    engine::TextStyle style;
    style.size = static_cast<float>(text.fontSize) * std::fabs(text.object().lossyScale().y);
    style.bold = text.bold;
    return engine::TextRenderer::Shared().Measure(text.text, style);
  };

  // At rest: the panel lies past the right edge; only the tab shows.
  EXPECT_TRUE(Inside(run.RectOf("TimerToggle"), screen));
  EXPECT_GE(run.RectOf("TimerWidget").x, screen.width - 0.5f) << "no part of the panel on screen";
  for (const char* name : texts) EXPECT_FALSE(Overlap(run.RectOf(name), screen)) << name;
  EXPECT_FALSE(run.Sees("00:00:00"));

  // Slid in: the texts are on screen whole, and each fits its box.
  run.Tap("TimerToggle");
  run.rt.RunFor(0.4, kFrame);
  const Rect panel = run.RectOf("TimerWidget");
  for (const char* name : texts) {
    SCOPED_TRACE(name);
    const Rect box = run.RectOf(name);
    EXPECT_TRUE(Inside(box, screen));
    EXPECT_TRUE(Inside(box, panel));
    const engine::Vec2 ink = measure(name);
    EXPECT_LE(ink.x, box.width) << "the text is not cut by its box";
    EXPECT_LE(ink.y, box.height);
  }
  EXPECT_TRUE(run.Sees("00:00:00"));
  EXPECT_TRUE(Inside(run.RectOf("TimerToggle"), screen));
  EXPECT_FALSE(Overlap(Rect{panel.x, panel.y, screen.width - panel.x, panel.height}, run.RectOf("OnBoardingPanel")))
      << "the open panel does not cover the slid-in widget";

  // And back to rest.
  run.Tap("TimerToggle");
  run.rt.RunFor(0.4, kFrame);
  EXPECT_GE(run.RectOf("TimerWidget").x, screen.width - 0.5f);
  EXPECT_FALSE(run.Sees("00:00:00"));
}

INSTANTIATE_TEST_SUITE_P(Screens, TimerWidgetRest, ::testing::ValuesIn(kScreens), [](const auto& info) {
  std::string n = info.param.what;
  std::replace(n.begin(), n.end(), ' ', '_');
  return n;
});

}  // namespace
