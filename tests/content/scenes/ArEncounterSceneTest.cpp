// The AR encounter as a player sees it, on the real scene and the simulated
// phone in its plain room: every text of the screen whole in its box in
// both languages, the placement ring drawn flat on the floor under the
// screen's centre and not under any panel, and a photo that leaves out the
// bottom bar and the guide but keeps the rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "content/Game.h"
#include "engine/prefs/TempFolder.h"
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Text.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFinds.h"
#include "game/encounter/Blurscript.h"
#include "game/encounter/SeeInArScreen.h"
#include "game/encounter/TakePhotoController.h"
#include "game/encounter/WarningPopupController.h"
#include "game/encounter/WhaleBubbleController.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TopBarScript.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/ar/SimulatedWorld.h"
#include "platform/os/Gallery.h"

using namespace kelvorn;
using engine::Color;
using engine::Rect;
using engine::SceneObject;
using engine::Vec2;

namespace {

constexpr double kFrame = 1.0 / 64;

platform::ar::SimulatedDevice Phone() {
  platform::ar::SimulatedDevice d;
  d.checkFrames = 1;
  d.initializeFrames = 2;
  return d;
}

float Distance(Color a, Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); }

// Photos stay in a folder of the test's own and a recording gallery.
struct PhotoPlaces {
  engine::testing::TempFolder dir{"kelvorn-ar-scene"};
  std::shared_ptr<platform::os::RecordingGallerySaver> gallery = std::make_shared<platform::os::RecordingGallerySaver>();
  platform::os::ScopedGallery scopedGallery{gallery};
  PhotoPlaces() { platform::os::SetDataFolder(dir.Path() / "data"); }
  ~PhotoPlaces() { platform::os::SetDataFolder({}); }
};

struct ArRun {
  PhotoPlaces photos;
  platform::ar::ScopedSimulatedDevice device{Phone()};
  content::GameSession game;
  engine::Runtime& rt;

  explicit ArRun(const std::string& language) : game(Options(language)), rt(game.runtime()) {
    rt.RunFor(0.1, kFrame);
  }
  static content::GameSession::Options Options(const std::string& language) {
    content::GameSession::Options o;
    o.language = language;
    o.beforeFirstScene = [](engine::Runtime& r) {
      r.SetPrefs(std::make_unique<engine::PreferenceStore>(std::make_unique<engine::MemoryPrefsBackend>()));
      engine::Input::Of(r).SetScreenSize(1080, 1920);
    };
    return o;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      rt.Step(kFrame);
      rt.WaitForJobs();
    }
  }
  void RunFor(double seconds) { Step(static_cast<int>(std::lround(seconds / kFrame))); }

  // The start animal at home: the warning first.
  SeeInArScreen& EnterWithWarning() {
    auto bag = std::make_shared<SharedData>();
    bag->Put(SharedDataKeys::ScannedAnimal, Animal::BlueWhale);
    bag->Put(SharedDataKeys::QrScannedLocation, QrCodeLocation::Home);
    ScreenManager::Instance()->ShowScreen<SeeInArScreen>(SceneNames::ArScene, bag, false, false);
    RunFor(0.5);
    auto* screen = dynamic_cast<SeeInArScreen*>(ScreenManager::Instance()->ActiveScreen());
    EXPECT_NE(screen, nullptr);
    return *screen;
  }
  void FindThePlane() {
    auto& world = platform::ar::SimulatedWorld::Of(rt);
    for (int i = 0; i < 120 && world.planes().empty(); ++i) {
      world.Walk({0, 0, 0.01f});
      Step();
    }
    ASSERT_FALSE(world.planes().empty());
    Step(2);
  }
  // OK on the warning, the floor found, a tap on it below the centre.
  void PlaceAfterTheWarning(SeeInArScreen& screen) {
    Tap(*screen.warningPopupController->okBtn);
    FindThePlane();
    TapAt({540, 700});
  }
  void TapAt(Vec2 at) {
    engine::Input::Of(rt).Tap(at);
    Step(2);
  }
  void Tap(engine::ui::Button& b) { TapAt(b.GetComponent<engine::ui::RectTransform>()->WorldCenter()); }

  // Each visible text of these objects, measured at the size it is drawn.
  void ExpectWhole(const std::vector<std::string>& names) {
    std::vector<std::string> seen;
    for (auto* text : rt.FindObjectsOfType<engine::ui::Text>()) {
      const std::string& name = text->object().name();
      if (std::find(names.begin(), names.end(), name) == names.end()) continue;
      if (!engine::ui::IsVisible(rt, *text)) continue;
      seen.push_back(name);
      SCOPED_TRACE(name + ": " + text->text);
      const Rect box = text->GetComponent<engine::ui::RectTransform>()->WorldRect();
      engine::TextStyle style;
      style.size = static_cast<float>(text->fontSize) * std::fabs(text->object().lossyScale().y);
      style.bold = text->bold;
      const Vec2 ink = engine::TextRenderer::Shared().Measure(text->text, style, box.width);
      EXPECT_FALSE(text->text.empty());
      EXPECT_LE(ink.y, box.height) << "cut off at the bottom";
      EXPECT_GE(box.x, 0);
      EXPECT_LE(box.x + box.width, engine::Screen::width());
    }
    for (const auto& n : names) EXPECT_NE(std::find(seen.begin(), seen.end(), n), seen.end()) << n << " is not shown";
  }
};

TEST(ArEncounterScene, EveryTextIsWholeInItsBoxInBothLanguages) {
  for (const char* language : {"English", "Polish"}) {
    SCOPED_TRACE(language);
    ArRun run(language);
    SeeInArScreen& screen = run.EnterWithWarning();
    run.ExpectWhole({"Text", "OkButtonLabel"});
    run.Tap(*screen.warningPopupController->okBtn);
    run.RunFor(1.3);
    run.ExpectWhole({"Instruction"});
    run.FindThePlane();
    run.RunFor(1.8);
    run.ExpectWhole({"Instruction"});

    run.TapAt({540, 700});
    ASSERT_TRUE(screen.placed());
    run.RunFor(1.6);  // the whale's greeting reveals Take
    run.ExpectWhole({"TakeButtonLabel", "ChatText", "TimerText", "ScoreText"});

    // The too-close warning, as the proximity blur shows it.
    SceneObject* tooClose = run.rt.Find("TooClosePopup");
    ASSERT_NE(tooClose, nullptr);
    tooClose->GetChild(0)->SetActive(true);
    run.ExpectWhole({"Text"});
    tooClose->GetChild(0)->SetActive(false);

    run.Tap(*screen.photo->takePhotoBTN);
    run.RunFor(0.2);
    run.ExpectWhole({"ShareButtonLabel", "CloseTakenImageButtonLabel"});
  }
}

TEST(ArEncounterScene, ThePlacementRingLiesFlatOnTheFloorUnderTheCentreClearOfEveryPanel) {
  ArRun run("English");
  SeeInArScreen& screen = run.EnterWithWarning();
  run.Tap(*screen.warningPopupController->okBtn);
  // Looking further down, so the centre meets the floor well before the wall.
  platform::ar::SimulatedWorld::Of(run.rt).Move({}, 0, 15);
  run.FindThePlane();
  run.RunFor(1.5);
  ASSERT_TRUE(screen.placementIndicator->activeSelf());

  // Where the ring's centre and its rim fall on the screen.
  const engine::Camera& camera = *screen.arCamera;
  SceneObject& indicator = *screen.placementIndicator;
  auto onScreen = [&](engine::Vec3 local) {
    const engine::Vec3 p = camera.WorldToScreenPoint(indicator.TransformPoint(local));
    return Vec2{p.x, p.y};
  };
  const Vec2 centre = onScreen({0, 0, 0});
  EXPECT_NEAR(centre.x, engine::Screen::width() / 2.0f, 2) << "under the screen's centre";
  EXPECT_NEAR(centre.y, engine::Screen::height() / 2.0f, 2);
  const Vec2 left = onScreen({-0.3f, 0, 0}), right = onScreen({0.3f, 0, 0});
  const Vec2 nearRim = onScreen({0, 0, -0.3f}), farRim = onScreen({0, 0, 0.3f});
  // Foreshortened as a floor seen 35 degrees down (a ring standing up would be as tall as wide).
  EXPECT_GT(right.x - left.x, 1.4f * std::fabs(farRim.y - nearRim.y)) << "seen lying on the floor, not standing up";
  EXPECT_GT(right.x - left.x, 150) << "big enough to aim at";

  // Drawn there, on top of the floor and under no panel: the picture
  // changes at the centre dot and along the rim when the ring goes.
  auto& renderer = engine::Renderer::Of(run.rt);
  const engine::Texture with = renderer.ReadScreen();
  indicator.SetActive(false);
  const engine::Texture without = renderer.ReadScreen();
  indicator.SetActive(true);
  auto drawnAt = [&](Vec2 p) {
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    return Distance(with.GetPixel(x, y), without.GetPixel(x, y)) > 0.3f;
  };
  EXPECT_TRUE(drawnAt(centre)) << "the centre dot";
  int rim = 0;
  for (int i = 0; i < 16; ++i) {
    const float a = i * 3.14159265f / 8;
    rim += drawnAt(onScreen({0.253f * std::cos(a), 0, 0.253f * std::sin(a)})) ? 1 : 0;
  }
  EXPECT_GE(rim, 14) << "the rim, all round";

  // After placing, the ring is gone from the picture.
  run.TapAt({540, 700});
  ASSERT_TRUE(screen.placed());
  EXPECT_FALSE(screen.placementIndicator->activeInHierarchy());
}

TEST(ArEncounterScene, APhotoLeavesOutTheBottomBarAndTheGuideAndKeepsTheRest) {
  ArRun run("English");
  SeeInArScreen& screen = run.EnterWithWarning();
  run.PlaceAfterTheWarning(screen);
  ASSERT_TRUE(screen.placed());
  run.RunFor(1.6);
  ASSERT_TRUE(screen.takeBtn->GetComponent<engine::anim::Animator>()->IsInState("Shown"));

  auto& renderer = engine::Renderer::Of(run.rt);
  const engine::Texture before = renderer.ReadScreen();
  auto* bubble = screen.whaleBubbleController->GetComponent<engine::ui::RectTransform>();
  const Vec2 bubbleAt = bubble->anchoredPosition;
  // Points on the plates of the photo and Take buttons, on the whale, on the back button.
  auto inside = [](engine::SceneObject& o, float fx, float fy) {
    const Rect r = o.GetComponent<engine::ui::RectTransform>()->WorldRect();
    return std::pair<int, int>{static_cast<int>(r.x + r.width * fx), static_cast<int>(r.y + r.height * fy)};
  };
  const auto photoPlate = inside(screen.photo->takePhotoBTN->object(), 0.1f, 0.1f);
  const auto takePlate = inside(screen.takeBtn->object(), 0.08f, 0.12f);
  const auto guide = inside(*screen.whaleBubbleController->object().FindChild("Whale"), 0.5f, 0.4f);
  const auto back = inside(*screen.topBar->backButton->object().parent(), 0.07f, 0.5f);

  run.Tap(*screen.photo->takePhotoBTN);
  run.RunFor(0.2);
  ASSERT_TRUE(screen.photo->takenImagePopUp->activeSelf());
  const engine::TexturePtr photo = screen.photo->photo();
  ASSERT_NE(photo, nullptr);
  ASSERT_EQ(photo->width(), before.width());
  for (auto [what, at, same] : {std::tuple{"the photo button", photoPlate, false},
                                std::tuple{"the Take button", takePlate, false},
                                std::tuple{"the guide whale", guide, false},
                                std::tuple{"the top bar", back, true}}) {
    SCOPED_TRACE(what);
    const float d = Distance(photo->GetPixel(at.first, at.second), before.GetPixel(at.first, at.second));
    if (same) {
      EXPECT_LT(d, 0.1f) << "kept in the photo";
    } else {
      EXPECT_GT(d, 0.3f) << "left out of the photo";
    }
  }

  run.Tap(*screen.photo->closeTakenImagePopUpBtn);
  EXPECT_FALSE(screen.photo->takenImagePopUp->activeSelf());
  EXPECT_EQ(bubble->anchoredPosition, bubbleAt) << "the guide is back where it was";
  EXPECT_EQ(screen.photo->bottomBar->localScale(), (engine::Vec3{1, 1, 1}));
}

// Walking up to the placed animal blurs what the player sees: the blur
// plane must hang where the AR camera still draws it (past its near plane).
TEST(ArEncounterScene, WalkingUpToTheAnimalBlursThePicture) {
  ArRun run("English");
  SeeInArScreen& screen = run.EnterWithWarning();
  run.PlaceAfterTheWarning(screen);
  ASSERT_TRUE(screen.placed());
  run.RunFor(0.5);

  SceneObject* plane = run.rt.FindWithTag("blur");
  ASSERT_NE(plane, nullptr);
  const engine::MaterialPtr material = plane->GetComponent<engine::QuadRenderer>()->material;
  ASSERT_NE(material, nullptr);
  auto& world = platform::ar::SimulatedWorld::Of(run.rt);
  for (int i = 0; i < 400 && material->GetFloat(Blurscript::BlurStrengthProperty) <= 0; ++i) {
    world.Walk({0, 0, 0.01f});
    run.Step();
  }
  const float strength = material->GetFloat(Blurscript::BlurStrengthProperty);
  ASSERT_GT(strength, 0) << "walking up never switched the blur on";

  auto& renderer = engine::Renderer::Of(run.rt);
  const engine::Texture blurred = renderer.ReadScreen();
  material->SetFloat(Blurscript::BlurStrengthProperty, 0);
  const engine::Texture sharp = renderer.ReadScreen();
  material->SetFloat(Blurscript::BlurStrengthProperty, strength);
  // The middle of the view, between the top bar and the bottom bar: much of
  // it is the animal's flat colours, which a blur leaves as they are, so a
  // few per cent of the points is already a plainly softer picture (a plane
  // the camera does not draw changes none).
  int changed = 0, samples = 0;
  for (int y = 400; y < 1500; y += 20)
    for (int x = 40; x < 1040; x += 20, ++samples)
      changed += Distance(blurred.GetPixel(x, y), sharp.GetPixel(x, y)) > 0.02f ? 1 : 0;
  EXPECT_GT(changed, samples / 40) << "the blur changed " << changed << " of " << samples << " points at strength "
                                  << strength;
}

}  // namespace
