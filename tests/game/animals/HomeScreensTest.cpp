// The main screen and the info overlay on the smallest scene that shows
// them: a page with a video player (over a fake decoder of 20 frames at
// 10 fps), a play button inside the poster, and an overlay template with
// five pages, two arrows, five dots and the three buttons.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/video/VideoPlayer.h"
#include "game/animals/InfoScreenController.h"
#include "game/animals/MainScreenController.h"
#include "game/progress/PrefsKey.h"
#include "game/screens/ScreenManager.h"
#include "platform/l10n/Localization.h"
#include "platform/os/VenueSite.h"
#include "platform/os/WebBrowser.h"

using namespace kelvorn;
using engine::Runtime;
using engine::SceneObject;
using platform::l10n::Localization;

namespace {

// Tests the main page's intro video and the paged info overlay on a small hand-built scene, with a
// fake decoder and a browser that only records. SetUp registers the overlay template and the
// scene; Start then writes the viewed flag, loads the scene and runs the first frames. That flag
// chooses the path: without it the overlay opens by itself and closing it plays the intro, with it
// the page waits for the play button. Time moves only through Run, so the tests can look between
// two steps of a delay.
constexpr double kFrame = 1.0 / 60;
// The one name under which the template is registered, given to the main screen and instantiated
// by the tests.
constexpr const char* kOverlay = "Templates/TestInstructionScreen";
// Divisible by four, so that a page step is a whole 1000 pixels and positions can be compared
// exactly.
constexpr float kStripWidth = 4000;

struct FakeVideo {
  int frames = 20;
  // Makes opening the file throw. It has to be set before the player asks for a decoder, because
  // each decoder keeps its own copy of these settings.
  bool fails = false;
};

class FakeDecoder : public engine::VideoDecoder {
 public:
  explicit FakeDecoder(FakeVideo video) : _video(video) {}
  engine::VideoInfo Open(const std::filesystem::path& file) override {
    if (_video.fails) throw engine::VideoError(file.string() + ": damaged");
    return {2, 2, 10, _video.frames, nullptr};
  }
  // Hands out the indices 0 to frames - 1 and then reports the end by returning false, leaving the
  // output untouched. The index only goes up, so playing again from the start takes a new decoder.
  bool Read(engine::VideoFrame& out) override {
    if (_next >= _video.frames) return false;
    out.index = _next++;
    // 2 by 2 pixels with four bytes each, matching the size that Open reports.
    out.rgba.assign(16, 0);
    return true;
  }

 private:
  FakeVideo _video;
  int _next = 0;
};

// Counts how often an object becomes active: "shown once" is one activation.
struct Activations : engine::Component {
  // Also goes up when a parent is switched on, so tests compare two readings and do not rely on
  // the total.
  int count = 0;
  void OnEnable() override { ++count; }
};

struct HomeScreens : ::testing::Test {
  FakeVideo video;
  // The settings are read when a decoder is made, not here, so a test can still change them in its
  // first lines.
  engine::ScopedVideoDecoderFactory decoders{[this] { return std::make_unique<FakeDecoder>(video); }};
  Localization localization{{}, platform::l10n::English};
  // Remembers what was current before, so the destructor can put it back for the tests that
  // follow.
  Localization* previousLocalization = Localization::SetCurrent(&localization);
  // Shared with the guard below, so a test can still ask which addresses were opened.
  std::shared_ptr<platform::os::RecordingWebBrowser> browser = std::make_shared<platform::os::RecordingWebBrowser>();
  platform::os::ScopedBrowser scopedBrowser{browser};
  std::unique_ptr<Runtime> rt = std::make_unique<Runtime>();

  ~HomeScreens() override {
    // The runtime goes first, while the test's localization is still the current one. Otherwise
    // its objects would be torn down after the switch back.
    rt.reset();
    Localization::SetCurrent(previousLocalization);
  }

  // Gives the button an image on the same object as its target graphic and returns the button.
  // Callers that need the object for an arrow or the play button ask the result for it.
  static engine::ui::Button& AddButton(Runtime& r, const std::string& name, SceneObject& parent) {
    auto& o = r.CreateObject(name, &parent);
    o.AddComponent<engine::ui::RectTransform>();
    auto& image = o.AddComponent<engine::ui::Image>();
    auto& button = o.AddComponent<engine::ui::Button>();
    button.targetGraphic = &image;
    return button;
  }

  void SetUp() override {
    // The builder makes a fresh set of objects for an overlay, so no page position or listener
    // comes over from an earlier one.
    rt->RegisterTemplate(kOverlay, [](Runtime& r) {
      auto& root = r.CreateObject("InstructionScreen");
      root.AddComponent<engine::ui::Canvas>();
      auto& info = root.AddComponent<InfoScreenController>();
      info.objectParent = &root;
      // Five separate textures, so comparing the shown sprite tells exactly which page is up.
      for (std::size_t k = 0; k < 5; ++k) info.SpriteArray[k] = std::make_shared<engine::Texture>(int(k) + 1, 1);
      auto& picture = r.CreateObject("InfoImage", &root);
      picture.AddComponent<engine::ui::RectTransform>();
      picture.AddComponent<engine::ui::Image>();
      info.InfoImage = &picture;
      info.ArrowL = &AddButton(r, "ArrowL", root).object();
      info.ArrowR = &AddButton(r, "ArrowR", root).object();
      for (std::size_t k = 0; k < 5; ++k) {
        auto& dot = r.CreateObject("Dot" + std::to_string(k), &root);
        // The dots stand 100 apart, at 0, 100, 200, 300 and 400. The highlight below starts at the
        // place of the first, so a highlight that does not follow the page is noticed from the
        // second page on.
        dot.AddComponent<engine::ui::RectTransform>().Place({0.5f, 0}, {100.0f * float(k), 50}, {20, 20});
        info.CirclesArray[k] = &dot;
      }
      auto& highlight = r.CreateObject("BlueCircle", &root);
      highlight.AddComponent<engine::ui::RectTransform>().Place({0.5f, 0}, {0, 50}, {30, 30});
      info.BlueCircle = &highlight;
      info.backButton = &AddButton(r, "Back", root);
      info.downloadQR = &AddButton(r, "Codes", root);
      info.privacyBTN = &AddButton(r, "Privacy", root);
      auto& strip = r.CreateObject("Strip", &root);
      auto& rect = strip.AddComponent<engine::ui::RectTransform>();
      // The strip starts at x = -500. Four steps of 1000 to the left bring it to -4500.
      rect.Place({0.5f, 0.5f}, {-500, 0}, {kStripWidth, 300}, {0, 0.5f});
      info.infoContent = &rect;
      return &root;
    });
    rt->RegisterScene("MenuScene", [](Runtime& r, engine::Scene&) {
      auto& managers = r.CreateObject("Managers");
      auto& sm = managers.AddComponent<ScreenManager>();
      auto& canvas = r.CreateObject("Canvas");
      canvas.AddComponent<engine::ui::Canvas>();
      auto& page = r.CreateObject("MainScreen", &canvas);
      page.AddComponent<engine::ui::RectTransform>().Stretch();
      // The page stays off while it is put together, so its controller does not become active
      // before its fields are set. As the start screen it is brought up later by the manager.
      page.SetActive(false);
      auto& screen = r.CreateObject("IntroVideo", &page);
      auto& player = screen.AddComponent<engine::VideoPlayer>();
      auto& poster = r.CreateObject("IntroImage", &page);
      poster.AddComponent<engine::ui::RectTransform>();
      // Added before the button's counter and higher in the tree. One test takes the first counter
      // found to be this one.
      poster.AddComponent<Activations>();
      // The button is a child of the poster, so it is visible only while the poster is active too.
      auto& play = AddButton(r, "PlayButton", poster);
      play.object().AddComponent<Activations>();
      auto& main = page.AddComponent<MainScreenController>();
      main.video = &player;
      main.playBTN = &play.object();
      main.introImage = &poster;
      main.instructionScreen = kOverlay;
      sm.startScreen = &main;
    });
  }

  void Start(bool seenInstructions) {
    // Has to be stored before the scene loads, since the main screen decides at its start whether
    // to open the overlay.
    if (seenInstructions) rt->prefs().SetInt(PrefsKey::INFO_VIEWED, 1);
    rt->LoadScene("MenuScene");
    Run(0.1);
  }
  void Run(double seconds) {
    // The small allowance absorbs rounding. Six frames of 1/60 s should make 0.1 s, but the sum
    // may fall just short, and without the allowance a seventh frame would run.
    const double end = rt->time().unscaledTime + seconds - 1e-9;
    while (rt->time().unscaledTime < end) {
      // Background work is finished before each frame, so results do not depend on how fast the
      // machine is.
      rt->WaitForJobs();
      rt->Step(kFrame);
    }
  }
  // Includes inactive objects, because some tests switch the main page off and still need its
  // player.
  MainScreenController& Main() { return *rt->FindObjectOfType<MainScreenController>(true); }
  engine::VideoPlayer& Player() { return *Main().video; }
  // Looks among active objects only and gives null once the overlay is closed or switched off.
  // Tests that switch it off keep a reference taken earlier.
  InfoScreenController* Info() { return rt->FindObjectOfType<InfoScreenController>(); }
  int Overlays() { return int(rt->FindObjectsOfType<InfoScreenController>().size()); }
  // Found whether active or not (every object here carries a component).
  SceneObject& Named(const char* name) {
    for (auto* c : rt->FindObjectsOfType<engine::Component>(true))
      if (c->object().name() == name) return c->object();
    throw std::runtime_error(std::string("no object ") + name);
  }
  // Asks whether the object is really visible, parents included. Where a test checks activeSelf
  // instead, it means the object's own switch.
  bool Active(const char* name) { return Named(name).activeInHierarchy(); }
  // Checks only that the button is there; what the click returns is ignored. PressPlay below also
  // demands that the click was accepted.
  void Click(const engine::Ref<engine::ui::Button>& b) {
    ASSERT_TRUE(b);
    b->Click();
  }
  void PressPlay() { ASSERT_TRUE(Main().playBTN->GetComponent<engine::ui::Button>()->Click()); }
};

/* ---- the main screen ---- */

TEST_F(HomeScreens, AFirstStartOpensTheOverlayAndClosingItPlaysTheIntro) {
  Start(false);
  ASSERT_EQ(Overlays(), 1);
  EXPECT_FALSE(Player().isPlaying());
  // The view is recorded when the overlay opens, not when it closes, so the flag is set before the
  // button is clicked.
  EXPECT_EQ(rt->prefs().GetInt(PrefsKey::INFO_VIEWED, 0), 1);
  EXPECT_EQ(rt->prefs().GetInt(PrefsKey::AUTO_PLAY, 0), 1);
  EXPECT_EQ(engine::Application::Of(*rt).targetFrameRate(), 60);

  Click(Info()->backButton);
  Run(0.1);
  EXPECT_EQ(Overlays(), 0);
  EXPECT_TRUE(Player().isPlaying());
  EXPECT_FALSE(Named("PlayButton").activeSelf()) << "the button goes at once";
  // At the first look 0.1 s have passed and the poster may still be there. After 0.3 s its delay
  // of 0.15 s is surely over.
  Run(0.2);
  EXPECT_FALSE(Named("IntroImage").activeSelf()) << "the poster 0.15 s after it";
}

TEST_F(HomeScreens, LaterStartsOpenNoOverlayAndPlayOnlyFromTheButton) {
  Start(true);
  EXPECT_EQ(Overlays(), 0);
  // Long enough for an unwanted automatic start to show itself.
  Run(2);
  EXPECT_FALSE(Player().isPlaying());
  EXPECT_TRUE(Named("PlayButton").activeInHierarchy());
  PressPlay();
  Run(0.3);
  EXPECT_TRUE(Player().isPlaying());
  EXPECT_EQ(Player().frame(), 1 + 2) << "from frame 1, 0.2 s in at 10 fps";
}

TEST_F(HomeScreens, TheSourceIsTheIntroOfTheCurrentLanguageInTheMediaFolder) {
  struct Case {
    const char* language;
    const char* file;
  } cases[] = {{"Polish", "intro_Polish.mp4"}, {"English", "intro_English.mp4"}};
  Start(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The language changes after the scene has loaded, so the file has to be chosen at each play
    // request. The stop at the end of the pass ends playback before the next language is tried.
    localization.SetLanguage(c.language);
    Main().PlayVideo();
    const std::filesystem::path url = Player().url();
    EXPECT_EQ(url.filename(), c.file);
    EXPECT_EQ(url.parent_path(), engine::Application::mediaFolder());
    Player().Stop();
  }
}

TEST_F(HomeScreens, LeavingWhilePlayingStopsItAndTheButtonAndPosterAreBackOnReturn) {
  Start(true);
  PressPlay();
  // Well past the poster's delay, so the page is left with both the button and the poster hidden.
  Run(0.5);
  ASSERT_TRUE(Player().isPlaying());
  ASSERT_FALSE(Named("IntroImage").activeSelf());
  Named("MainScreen").SetActive(false);
  EXPECT_FALSE(Player().isPlaying());
  Named("MainScreen").SetActive(true);
  Run(0.1);
  EXPECT_TRUE(Active("PlayButton"));
  EXPECT_TRUE(Active("IntroImage"));
  // Longer than the whole video of 20 frames at 10 fps, so a delayed restart would have had time
  // to begin.
  Run(3);
  EXPECT_FALSE(Player().isPlaying()) << "it does not start again by itself";
}

TEST_F(HomeScreens, TwoPressesSubscribeTwiceAndTheEndShowsButtonAndPosterOnce) {
  Start(true);
  PressPlay();
  Run(kFrame);
  Main().PlayVideo();  // the button is already hidden: the second request comes as the overlay's would
  EXPECT_EQ(Player().endReached.ListenerCount(), 2u);
  // Lets both be hidden before the counters are read. Otherwise the return at the end would not
  // count as a new activation.
  Run(0.3);
  auto& poster = *Named("IntroImage").GetComponent<Activations>();
  auto& button = *rt->FindObjectOfType<Activations>(true);  // the poster's, first in the tree
  ASSERT_EQ(&button, &poster);
  const int posterBefore = poster.count;
  const int buttonBefore = Main().playBTN->GetComponent<Activations>()->count;
  // Those frames take 1.9 s, so the end is certainly reached within this run.
  Run(2.5);  // 19 frames from frame 1 at 10 fps
  EXPECT_FALSE(Player().isPlaying());
  EXPECT_TRUE(Active("IntroImage"));
  EXPECT_TRUE(Active("PlayButton"));
  // Both subscriptions hear the end, yet the page must come back with one activation and not with
  // two.
  EXPECT_EQ(poster.count - posterBefore, 1);
  EXPECT_EQ(Main().playBTN->GetComponent<Activations>()->count - buttonBefore, 1);
}

// A video that cannot play brings the button and the poster back rather
// than leaving the page without either.
TEST_F(HomeScreens, AVideoThatCannotPlayBringsTheButtonAndPosterBack) {
  video.fails = true;
  Start(true);
  // Starts after the scene is up, so the error found below comes from pressing play.
  engine::LogCapture log;
  PressPlay();
  Run(0.5);
  EXPECT_FALSE(Player().isPlaying());
  EXPECT_TRUE(Active("PlayButton"));
  EXPECT_TRUE(Active("IntroImage"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "intro_English.mp4: damaged"));
}

/* ---- the info overlay ---- */

TEST_F(HomeScreens, TheArrowsShowOnlyWhereThereIsAPageToGoTo) {
  // Marks the instructions as seen, so the overlay made on the next line is the only one and
  // Info() finds it.
  Start(true);
  rt->Instantiate(kOverlay);
  Run(0.1);
  auto& info = *Info();
  EXPECT_FALSE(info.ArrowL->activeSelf());
  EXPECT_TRUE(info.ArrowR->activeSelf());
  for (int k = 1; k <= 4; ++k) {
    info.NextInfo();
    // A page change takes 0.2 s. Waiting a little longer lets it finish before the next request.
    Run(0.25);
    EXPECT_EQ(info.i, k);
    EXPECT_TRUE(info.ArrowL->activeSelf());
    EXPECT_EQ(info.ArrowR->activeSelf(), k != 4) << k;
  }
  const float x = info.infoContent->anchoredPosition.x;
  // One request beyond the last page: the number, the strip and the arrows must all stay as they
  // are.
  info.NextInfo();
  Run(0.25);
  EXPECT_EQ(info.i, 4) << "no page after the fifth";
  EXPECT_EQ(info.infoContent->anchoredPosition.x, x);
  EXPECT_FALSE(info.ArrowR->activeSelf());
  for (int k = 3; k >= 0; --k) {
    info.PreviousInfo();
    Run(0.25);
    EXPECT_EQ(info.i, k);
    EXPECT_EQ(info.ArrowL->activeSelf(), k != 0) << k;
    EXPECT_TRUE(info.ArrowR->activeSelf());
  }
}

// Each press slides the strip a quarter of its width to the left, on whole
// pixels, and the picture and the highlighted dot follow the page.
TEST_F(HomeScreens, FourPressesMoveTheStripFourQuarterWidthsLeft) {
  Start(true);
  rt->Instantiate(kOverlay);
  Run(0.1);
  auto& info = *Info();
  const float start = info.startPose.x;
  ASSERT_EQ(start, -500);
  for (int k = 1; k <= 4; ++k) {
    info.NextInfo();
    Run(0.25);
    // For the third press this is -500 - 3000 = -3500. Whole numbers of this size are exact in a
    // float, so plain equality works.
    EXPECT_EQ(info.infoContent->anchoredPosition.x, start - kStripWidth / 4 * float(k)) << k;
    EXPECT_EQ(info.infoContent->anchoredPosition.y, 0);
    EXPECT_EQ(info.currentListIndex, k);
    EXPECT_EQ(info.InfoImage->GetComponent<engine::ui::Image>()->sprite, info.SpriteArray[std::size_t(k)]);
    // World positions are compared, as that is where the highlight appears whatever anchors the
    // two use.
    const engine::Vec3 dot = info.CirclesArray[std::size_t(k)]->position();
    EXPECT_EQ(info.BlueCircle->position().x, dot.x);
    EXPECT_EQ(info.BlueCircle->position().y, dot.y);
  }
}

TEST_F(HomeScreens, ASwipeBackOnTheFirstPageMovesNothingButSetsTheArrowsAndWaits) {
  Start(true);
  rt->Instantiate(kOverlay);
  Run(0.1);
  auto& info = *Info();
  info.ArrowL->SetActive(true);  // wrong on purpose: the swipe puts it right
  const float x = info.infoContent->anchoredPosition.x;
  // The page and the arrows are checked before any frame has run, so the routine has to do that
  // part as soon as it starts and only then wait.
  auto handle = info.StartRoutine(info.Swipe(1));
  EXPECT_EQ(info.i, 0);
  EXPECT_FALSE(info.ArrowL->activeSelf());
  EXPECT_TRUE(info.ArrowR->activeSelf());
  Run(0.1);
  EXPECT_TRUE(handle.IsRunning()) << "it waits 0.2 s";
  // Brings the total to 0.25 s, just past the wait.
  Run(0.15);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_EQ(info.infoContent->anchoredPosition.x, x);
  EXPECT_EQ(info.currentListIndex, 0);

  info.SwipeScreen(-1);  // a swipe to the left is the next page
  Run(0.25);
  EXPECT_EQ(info.i, 1);
}

TEST_F(HomeScreens, OnlyTheFirstCloseAfterInstallationPlaysTheIntro) {
  Start(false);
  Click(Info()->backButton);
  Run(0.1);
  ASSERT_TRUE(Player().isPlaying());
  // With the first playback ended, a player found running later can only have been started by a
  // later close.
  Player().Stop();
  Run(0.1);
  for (int view = 0; view < 2; ++view) {
    SCOPED_TRACE(view);
    rt->Instantiate(kOverlay);
    Run(0.1);
    ASSERT_EQ(Overlays(), 1);
    Click(Info()->backButton);
    Run(0.1);
    EXPECT_EQ(Overlays(), 0);
    EXPECT_FALSE(Player().isPlaying());
  }
}

// Closed over a screen other than the main one, a first view only closes.
TEST_F(HomeScreens, AFirstCloseWithNoMainScreenOnlyCloses) {
  Start(true);
  // Removed only after the start, so the main screen opens no overlay itself, while the one made
  // below still counts as a first view.
  rt->prefs().DeleteKey(PrefsKey::INFO_VIEWED);
  Named("MainScreen").SetActive(false);
  rt->Instantiate(kOverlay);
  Run(0.1);
  Click(Info()->backButton);
  Run(0.1);
  EXPECT_EQ(Overlays(), 0);
  EXPECT_FALSE(Player().isPlaying());
}

TEST_F(HomeScreens, TheLinksOpenTheVenuesAddressesOrTheGamesOwnFiles) {
  Start(true);
  {
    platform::os::VenueSite site;
    site.host = "park.example.pl";
    // Holds for this block only. The second block sets up a venue of its own.
    platform::os::ScopedVenueSite venue(site);
    rt->Instantiate(kOverlay);
    Run(0.1);
    Click(Info()->downloadQR);
    Click(Info()->privacyBTN);
    EXPECT_EQ(browser->opened(), (std::vector<std::string>{"https://park.example.pl/QR/KodyQRKelvorn.zip",
                                                            "https://park.example.pl/polityka-prywatnosci.html"}));
    // Closes this overlay so that Info() finds the new one in the next block.
    Click(Info()->backButton);
    Run(0.1);
  }
  {
    platform::os::VenueSite site;  // no host, and no archive built
    // A folder that is not expected to exist, so looking for the archive fails without any file
    // having to be removed.
    site.homeArchive = std::filesystem::temp_directory_path() / "no-such-dir" / "KodyQRKelvorn.zip";
    platform::os::ScopedVenueSite venue(site);
    rt->Instantiate(kOverlay);
    Run(0.1);
    engine::LogCapture log;
    Click(Info()->downloadQR);
    // The browser is shared by both blocks, so the two addresses from the first are still counted.
    EXPECT_EQ(browser->opened().size(), 2u) << "nothing opened for a missing archive";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the home code archive is not there"));
  }
}

TEST_F(HomeScreens, LeavingResetsThePagesAndDropsTheListeners) {
  Start(true);
  auto* root = rt->Instantiate(kOverlay);
  Run(0.1);
  // Taken while the overlay is active. Switching it off does not destroy it, so the reference can
  // still be read afterwards.
  auto& info = *Info();
  info.NextInfo();
  info.NextInfo();
  Run(0.5);
  root->SetActive(false);
  // No frame runs after the overlay is switched off, so the reset has to happen during that switch
  // and not in a later update.
  EXPECT_EQ(info.i, 0);
  EXPECT_EQ(info.currentListIndex, 0);
  EXPECT_EQ(info.InfoImage->GetComponent<engine::ui::Image>()->sprite, info.SpriteArray[0]);
  EXPECT_FALSE(info.backButton->onClick.HasListeners());
  EXPECT_FALSE(info.downloadQR->onClick.HasListeners());
  EXPECT_FALSE(info.privacyBTN->onClick.HasListeners());
  EXPECT_FALSE(info.ArrowL->activeSelf());
  EXPECT_TRUE(info.ArrowR->activeSelf());
}

TEST_F(HomeScreens, TheStripsPositionIsLoggedBeforeTheFirstFrameAndAtEachPage) {
  Start(true);
  // Has to begin before the overlay is made, or the first message would be missed.
  engine::LogCapture log;
  rt->Instantiate(kOverlay);
  Run(0.1);
  EXPECT_EQ(log.Count("pos  ("), 1);
  Info()->NextInfo();
  // Checked without running a frame, so the message has to be written within the call itself.
  EXPECT_EQ(log.Count("pos  ("), 2);
}

}  // namespace
