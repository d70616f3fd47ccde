// The AR encounter on the real game and the simulated AR phone in its plain
// room: the warning and where it is shown, the coaching steps, which touches
// place the animal and which never do, how the placed animal stands, the
// anchor, Take's stored value, and Back leaving the AR scene so the next
// scan reads codes again.
//
// The phone starts at head height looking 20 degrees down at the floor; the
// floor becomes a tracked plane once the phone has moved a little while
// seeing it. A game is running unless a case says otherwise.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "content/Game.h"
#include "engine/prefs/TempFolder.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecorderOutput.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFinds.h"
#include "engine/video/VideoPlayer.h"
#include "game/animals/AnimalScreenController.h"
#include "game/animals/MainScreenController.h"
#include "game/encounter/CoachingOverlayManager.h"
#include "game/encounter/SeeInArScreen.h"
#include "game/encounter/TakePhotoController.h"
#include "game/encounter/WarningPopupController.h"
#include "game/encounter/WhaleBubbleController.h"
#include "game/progress/PlayTimeManager.h"
#include "game/progress/ScoreManager.h"
#include "game/qr/QrNames.h"
#include "game/qr/ScanQrScreen.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TopBarScript.h"
#include "platform/ar/ARAnchorManager.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/ARSessionOrigin.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/ar/SimulatedWorld.h"
#include "platform/l10n/Localizer.h"
#include "platform/os/Gallery.h"
#include "platform/os/WallClock.h"

using namespace kelvorn;
using engine::PrefMap;
using engine::Quat;
using engine::Runtime;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using platform::ar::SimulatedWorld;

namespace {

constexpr double kFrame = 1.0 / 64;
constexpr std::int64_t kGameStartMs = 1'717'000'000'000;
constexpr float kPi = 3.14159265f;

platform::ar::SimulatedDevice PhoneWithAr(bool anchorsFail = false) {
  platform::ar::SimulatedDevice d;
  d.checkFrames = 1;
  d.initializeFrames = 2;
  d.anchorsFail = anchorsFail;
  return d;
}

template <typename T>
bool Showing() {
  auto* sm = ScreenManager::Instance();
  auto* screen = sm ? sm->ActiveScreen() : nullptr;
  return screen && typeid(*screen) == typeid(T) && screen->object().activeInHierarchy();
}

float Degrees(float radians) { return radians * 180 / kPi; }

// The signed angle from a to b about the world's up, degrees in (-180, 180].
float YawBetween(Vec3 a, Vec3 b) {
  float d = Degrees(std::atan2(b.x, b.z) - std::atan2(a.x, a.z));
  while (d > 180) d -= 360;
  while (d <= -180) d += 360;
  return d;
}

// Photos stay in a folder of the test's own and a recording gallery.
struct PhotoPlaces {
  engine::testing::TempFolder dir{"kelvorn-ar-screen"};
  std::shared_ptr<platform::os::RecordingGallerySaver> gallery = std::make_shared<platform::os::RecordingGallerySaver>();
  platform::os::ScopedGallery scopedGallery{gallery};
  PhotoPlaces() { platform::os::SetDataFolder(dir.Path() / "data"); }
  ~PhotoPlaces() { platform::os::SetDataFolder({}); }
};

// The real game on a phone with AR, its saved state in a map the test can
// read, the sounds recorded and the log captured.
struct GameAr {
  PhotoPlaces photos;
  platform::ar::ScopedSimulatedDevice device;
  std::shared_ptr<platform::os::FakeWallClock> wall = std::make_shared<platform::os::FakeWallClock>(kGameStartMs);
  platform::os::ScopedClock clock{wall};
  std::shared_ptr<PrefMap> disk;
  std::shared_ptr<engine::RecorderOutput> audio = std::make_shared<engine::RecorderOutput>();
  engine::LogCapture log;
  content::GameSession game;
  Runtime& rt;

  explicit GameAr(PrefMap saved = {}, bool anchorsFail = false)
      : device(PhoneWithAr(anchorsFail)),
        disk(std::make_shared<PrefMap>(std::move(saved))),
        game(Options()),
        rt(game.runtime()) {
    rt.RunFor(0.1, kFrame);  // the splash is up, the managers are awake
  }

  content::GameSession::Options Options() {
    content::GameSession::Options o;
    o.beforeFirstScene = [this](Runtime& r) {
      r.SetPrefs(std::make_unique<engine::PreferenceStore>(std::make_unique<engine::MemoryPrefsBackend>(disk)));
      engine::AudioSystem::Of(r).SetOutput(audio);
      r.Seed(5);
    };
    return o;
  }

  SimulatedWorld& world() { return SimulatedWorld::Of(rt); }

  void StartGame() {
    PlayTimeManager::Instance()->StartTimer();
    wall->AdvanceMs(5'000);
  }

  std::optional<std::string> Saved(const std::string& key) const {
    auto it = disk->find(key);
    if (it == disk->end()) return std::nullopt;
    const auto* s = std::get_if<std::string>(&it->second);
    return s ? std::optional<std::string>(*s) : std::optional<std::string>("<not a string>");
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      rt.Step(kFrame);
      rt.WaitForJobs();  // the coaching clips decode on a worker
    }
  }
  void RunFor(double seconds) { Step(static_cast<int>(std::lround(seconds / kFrame))); }

  template <typename T>
  bool StepUntilShowing(double maxSeconds = 2) {
    for (int i = 0; i * kFrame < maxSeconds; ++i) {
      Step();
      if (Showing<T>()) return true;
    }
    ADD_FAILURE() << "never showed " << typeid(T).name();
    return false;
  }

  // As the scan screen asks (with a location, not kept on the stack) or the
  // animal screen (without one, kept); steps until the session tracks.
  SeeInArScreen& Enter(Animal animal, std::optional<QrCodeLocation> where) {
    auto bag = std::make_shared<SharedData>();
    bag->Put(SharedDataKeys::ScannedAnimal, animal);
    if (where) bag->Put(SharedDataKeys::QrScannedLocation, *where);
    ScreenManager::Instance()->ShowScreen<SeeInArScreen>(SceneNames::ArScene, bag, !where.has_value(), false);
    StepUntilShowing<SeeInArScreen>();
    for (int i = 0; i < 60 && world().state() != platform::ar::ARSessionState::SessionTracking; ++i) Step();
    EXPECT_EQ(world().state(), platform::ar::ARSessionState::SessionTracking) << "the screen runs the session";
    return *Screen();
  }
  SeeInArScreen* Screen() { return dynamic_cast<SeeInArScreen*>(ScreenManager::Instance()->ActiveScreen()); }

  // Steps forward along the floor until it is a tracked plane.
  void FindThePlane() {
    for (int i = 0; i < 120 && world().planes().empty(); ++i) {
      world().Walk({0, 0, 0.01f});
      Step();
    }
    ASSERT_FALSE(world().planes().empty()) << "the floor was never found";
    Step(2);
  }
  // Enters the maze encounter of animal, finds the floor and taps it.
  SeeInArScreen& Place(Animal animal) {
    SeeInArScreen& screen = Enter(animal, QrCodeLocation::Labyrinth);
    FindThePlane();
    TapAt(OpenFloor());
    return screen;
  }
  void Accept(SeeInArScreen& screen) {
    Tap(*screen.warningPopupController->okBtn);
  }

  // Touches as a finger does: down in one frame, up in a later one.
  void TapAt(Vec2 at) {
    engine::Input::Of(rt).Tap(at);
    Step();  // began
    Step();  // ended
  }
  void Tap(engine::ui::Button& button) { TapAt(button.GetComponent<engine::ui::RectTransform>()->WorldCenter()); }
  Vec2 Centre() const { return {engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f}; }
  // Somewhere low on the screen, on the floor and clear of every button.
  Vec2 OpenFloor() const { return {engine::Screen::width() * 0.5f, engine::Screen::height() * 0.3f}; }

  bool Visible(const std::string& object, const std::string& text) {
    for (const auto& t : engine::ui::VisibleTexts(rt))
      if (t.object == object && t.text == text) return true;
    return false;
  }
  std::string Coaching(SeeInArScreen& screen) { return screen.coachingOverlayManager->localize->term; }
};

/* ---- the warning ---- */

struct WarningCase {
  const char* what;
  Animal animal;
  QrCodeLocation location;
  bool warned;
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.what; }

class Warning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warning, ComesAtHomeBeforeEveryAnimalAndInTheMazeOnlyBeforeTheWhale) {
  const WarningCase& c = GetParam();
  GameAr g;
  g.StartGame();
  SeeInArScreen& screen = g.Enter(c.animal, c.location);
  SceneObject& popup = *screen.warningPopupController->popup;

  EXPECT_EQ(popup.activeInHierarchy(), c.warned);
  EXPECT_EQ(g.Visible("Text", "Careful! Look around you while you play. Keep away from stairs, roads and water, "
                              "and stay close to a grown-up."),
            c.warned);
  EXPECT_EQ(screen.isAgreementAccepted(), !c.warned);
  if (c.warned) {
    EXPECT_EQ(g.Coaching(screen), "") << "no coaching before the warning is accepted";
    g.Accept(screen);
    EXPECT_FALSE(popup.activeInHierarchy());
    EXPECT_TRUE(screen.isAgreementAccepted());
  }
  EXPECT_EQ(g.Coaching(screen), "AR_MOVE_YOUR_PHONE") << "no plane yet: find one first";
  g.RunFor(1.2);
  EXPECT_TRUE(g.Visible("Instruction", "Move your phone slowly and show it the floor."));
}

INSTANTIATE_TEST_SUITE_P(
    Places, Warning,
    ::testing::Values(WarningCase{"home_any_animal", Animal::Jellyfish, QrCodeLocation::Home, true},
                      WarningCase{"home_the_whale", Animal::BlueWhale, QrCodeLocation::Home, true},
                      WarningCase{"maze_the_whale", Animal::BlueWhale, QrCodeLocation::Labyrinth, true},
                      WarningCase{"maze_any_other_animal", Animal::Jellyfish, QrCodeLocation::Labyrinth, false},
                      WarningCase{"maze_the_end_animal", Animal::BlueWhaleWithMom, QrCodeLocation::Labyrinth, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ArWarning, ClosingItHidesItAndNothingCanBePlaced) {
  GameAr g;
  g.StartGame();
  SeeInArScreen& screen = g.Enter(Animal::BlueWhale, QrCodeLocation::Labyrinth);
  g.FindThePlane();
  g.Tap(*screen.warningPopupController->closeBtn);
  EXPECT_FALSE(screen.warningPopupController->popup->activeInHierarchy());
  EXPECT_FALSE(screen.isAgreementAccepted());
  g.TapAt(g.OpenFloor());
  g.RunFor(1);
  EXPECT_FALSE(screen.placed());
  EXPECT_FALSE(screen.placementIndicator->activeSelf());
  EXPECT_EQ(g.Coaching(screen), "");

  // Back still leads out.
  g.Tap(*screen.topBar->backButton);
  g.StepUntilShowing<MainScreenController>(0.5);
}

/* ---- the coaching steps ---- */

TEST(ArCoaching, FindAPlaneUntilTheFloorIsFoundThenTapToPlaceUntilPlaced) {
  GameAr g;
  g.StartGame();
  SeeInArScreen& screen = g.Enter(Animal::Jellyfish, QrCodeLocation::Labyrinth);
  CoachingOverlayManager& coaching = *screen.coachingOverlayManager;
  EXPECT_EQ(g.Coaching(screen), "AR_MOVE_YOUR_PHONE");
  EXPECT_NE(coaching.m_VideoPlayer->url().find("coaching_find_a_plane.mp4"), std::string::npos);
  g.RunFor(1.5);
  EXPECT_EQ(g.Coaching(screen), "AR_MOVE_YOUR_PHONE") << "stays while no plane is tracked";

  g.FindThePlane();
  g.RunFor(0.7);  // the fade-off, then the next step
  EXPECT_EQ(g.Coaching(screen), "AR_TAP_TO_PLACE");
  EXPECT_NE(coaching.m_VideoPlayer->url().find("coaching_tap_to_place.mp4"), std::string::npos);
  g.RunFor(1.2);
  EXPECT_TRUE(g.Visible("Instruction", "Tap the screen and the animal will stand in the ring."));

  g.TapAt(g.OpenFloor());
  ASSERT_TRUE(screen.placed());
  g.RunFor(0.7);
  EXPECT_FALSE(g.Visible("Instruction", "Tap the screen and the animal will stand in the ring."))
      << "faded off once placed";
}

TEST(ArCoaching, APlaneTrackedWhenTheWarningIsAcceptedSkipsFindAPlane) {
  GameAr g;
  g.StartGame();
  SeeInArScreen& screen = g.Enter(Animal::Jellyfish, QrCodeLocation::Home);
  g.FindThePlane();  // while the warning is up
  g.Accept(screen);
  EXPECT_EQ(g.Coaching(screen), "AR_TAP_TO_PLACE");
  EXPECT_NE(screen.coachingOverlayManager->m_VideoPlayer->url().find("coaching_tap_to_place.mp4"),
            std::string::npos);
  g.RunFor(1.5);
  EXPECT_EQ(g.Coaching(screen), "AR_TAP_TO_PLACE");
}

/* ---- which touches place ---- */

TEST(ArPlacement, ATouchThatBeginsOverAButtonNeverPlaces) {
  GameAr g;
  g.StartGame();
  SeeInArScreen& screen = g.Enter(Animal::Jellyfish, QrCodeLocation::Labyrinth);
  g.FindThePlane();
  g.RunFor(0.7);
  ASSERT_TRUE(screen.placementPoseIsValid());
  // A tap on the photo button takes a photo and nothing else.
  g.Tap(*screen.photo->takePhotoBTN);
  g.RunFor(0.2);
  EXPECT_TRUE(screen.photo->takenImagePopUp->activeSelf());
  EXPECT_FALSE(screen.placed());
  g.Tap(*screen.photo->closeTakenImagePopUpBtn);
  EXPECT_FALSE(screen.placed());

  // Down over a widget, then slid onto the open floor before lifting: the
  // touch began over the UI, so it never counts.
  for (SceneObject* widget : std::vector<SceneObject*>{&screen.photo->takePhotoBTN->object(), &screen.topBar->object()}) {
    SCOPED_TRACE(widget->name());
    const Vec2 at = widget->GetComponent<engine::ui::RectTransform>()->WorldCenter();
    auto& input = engine::Input::Of(g.rt);
    input.TouchDown(0, at);
    g.Step();
    input.TouchMove(0, g.OpenFloor());
    g.Step();
    input.TouchUp(0, g.OpenFloor());
    g.Step(2);
    EXPECT_FALSE(screen.placed());
    EXPECT_EQ(screen.placedItem(), nullptr);
  }
  g.TapAt(g.OpenFloor());
  EXPECT_TRUE(screen.placed()) << "a tap on the open floor does place";
}

TEST(ArPlacement, ATouchHeldSinceBeforeThePoseWasValidNeverPlaces) {
  GameAr g;
  g.StartGame();
  SeeInArScreen& screen = g.Enter(Animal::Jellyfish, QrCodeLocation::Labyrinth);
  ASSERT_FALSE(screen.placementPoseIsValid()) << "no plane yet";
  auto& input = engine::Input::Of(g.rt);
  input.TouchDown(0, g.OpenFloor());
  g.Step();
  g.FindThePlane();  // the finger stays down meanwhile
  g.RunFor(0.5);
  ASSERT_TRUE(screen.placementPoseIsValid());
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_FALSE(screen.placed()) << "only the frame a touch begins in counts";
  input.TouchUp(0, g.OpenFloor());
  g.Step(2);
  EXPECT_FALSE(screen.placed()) << "lifting is no tap";
  g.TapAt(g.OpenFloor());
  EXPECT_TRUE(screen.placed());
}

TEST(ArPlacement, WithNoPlaneUnderTheCentreTheIndicatorHidesAndTapsDoNothing) {
  GameAr g;
  g.StartGame();
  SeeInArScreen& screen = g.Enter(Animal::Jellyfish, QrCodeLocation::Labyrinth);
  g.FindThePlane();
  g.Step();
  ASSERT_TRUE(screen.placementPoseIsValid());
  SceneObject& indicator = *screen.placementIndicator;
  EXPECT_TRUE(indicator.activeSelf());
  const Vec3 onFloor = screen.placementPose().position;
  EXPECT_NEAR(onFloor.y, 0, 1e-3) << "on the floor";
  EXPECT_NEAR((indicator.position() - onFloor).Length(), 0, 1e-4);
  EXPECT_LT(engine::Angle(indicator.rotation(), screen.placementPose().rotation), 0.01f) << "turned as the hit";

  // Looking up at the sky: no hit, not even on the floor's endless extension.
  g.world().Move({}, 0, -45);
  g.Step();
  EXPECT_FALSE(screen.placementPoseIsValid());
  EXPECT_FALSE(indicator.activeSelf());
  EXPECT_NEAR((screen.placementPose().position - onFloor).Length(), 0, 1e-4) << "the old pose stays stored";
  g.TapAt(g.Centre());
  g.TapAt(g.OpenFloor());
  EXPECT_FALSE(screen.placed());
  EXPECT_EQ(screen.placedItem(), nullptr);

  g.world().Move({}, 0, 45);
  g.Step();
  EXPECT_TRUE(screen.placementPoseIsValid());
  EXPECT_TRUE(indicator.activeSelf());
}

/* ---- how the placed animal stands ---- */

struct TiltCase {
  const char* what;
  Vec3 originTilt;  // Euler degrees of the session origin: the whole room, planes included, tilted
  float turn;       // degrees the phone turns before placing
};

TEST(ArPlacement, ThePlacedAnimalIsUprightAndTurned20DegreesPastFacingTheCamera) {
  const TiltCase cases[] = {
      {"a level floor straight ahead", {0, 0, 0}, 0},
      {"a level floor, the phone turned left", {0, 0, 0}, -50},
      {"a floor tilted forward", {12, 0, 0}, 0},
      {"a floor tilted sideways, the phone turned right", {0, 30, -15}, 35},
  };
  for (const TiltCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameAr g;
    g.StartGame();
    SeeInArScreen& screen = g.Enter(Animal::Jellyfish, QrCodeLocation::Labyrinth);
    screen.arSessionOrigin->object().SetEulerAngles(c.originTilt);
    g.world().Move({}, c.turn, 0);
    g.FindThePlane();
    g.Step();
    ASSERT_TRUE(screen.placementPoseIsValid());
    const platform::ar::Pose hit = screen.placementPose();
    const float planeTilt = Degrees(std::acos(std::clamp(engine::Dot(hit.up(), Vec3::Up()), -1.0f, 1.0f)));
    EXPECT_NEAR(planeTilt, Degrees(std::acos(std::clamp(
                               engine::Dot(Quat::Euler(c.originTilt) * Vec3::Up(), Vec3::Up()), -1.0f, 1.0f))),
                0.5f)
        << "the hit lies on the tilted floor";

    g.TapAt(g.OpenFloor());
    ASSERT_TRUE(screen.placed());
    SceneObject* animal = screen.placedItem();
    ASSERT_NE(animal, nullptr);
    EXPECT_NEAR((animal->position() - hit.position).Length(), 0, 1e-3) << "where the indicator was";
    const Vec3 up = animal->rotation() * Vec3::Up();
    EXPECT_NEAR(engine::Dot(up, Vec3::Up()), 1, 1e-4) << "upright whatever the plane";
    const Vec3 forward = animal->rotation() * Vec3::Forward();
    EXPECT_NEAR(forward.y, 0, 1e-3);
    const Vec3 camera = screen.arCamera->object().position();
    const Vec3 toCamera{camera.x - animal->position().x, 0, camera.z - animal->position().z};
    EXPECT_NEAR(YawBetween(toCamera, forward), 20, 0.2f);

    EXPECT_FALSE(screen.placementIndicator->activeSelf());
    EXPECT_FALSE(screen.arPlaneManager->enabled());
    SceneObject* anchor = animal->parent();
    ASSERT_NE(anchor, nullptr) << "anchored";
    EXPECT_NE(anchor->GetComponent<platform::ar::ARAnchor>(), nullptr);
  }
}

TEST(ArPlacement, PlacesOnceAndStopsLookingForPlanes) {
  GameAr g;
  g.StartGame();
  SeeInArScreen& screen = g.Place(Animal::Jellyfish);
  ASSERT_TRUE(screen.placed());
  SceneObject* first = screen.placedItem();
  const std::size_t planes = g.world().planes().size();
  g.world().Move({}, 30, 0);
  for (int i = 0; i < 40; ++i) {
    g.world().Walk({0, 0, 0.02f});
    g.Step();
  }
  g.TapAt(g.OpenFloor());
  EXPECT_EQ(screen.placedItem(), first);
  EXPECT_EQ(g.rt.FindObjectsOfType<platform::ar::ARAnchor>().size(), 1u);
  EXPECT_FALSE(screen.arPlaneManager->enabled());
  EXPECT_FALSE(screen.placementIndicator->activeSelf());
  EXPECT_EQ(g.world().planes().size(), planes) << "no new plane is found";
  EXPECT_EQ(screen.arPlaneManager->planeVisuals().size(), 0u) << "the found planes' dots go";
}

// Drawn, not only made: on the picture the player sees, the floor where the
// animal stands is darker with its shadow than without; the shadow takes no
// touch, so a rescue's taps still reach the animal.
TEST(ArPlacement, ThePlacedAnimalHasASoftShadowOnTheFloorUnderIt) {
  GameAr g;
  g.StartGame();
  SeeInArScreen& screen = g.Place(Animal::Jellyfish);
  ASSERT_TRUE(screen.placed());
  SceneObject* animal = screen.placedItem();
  ASSERT_NE(animal, nullptr);
  SceneObject* shadow = animal->FindChild(SeeInArScreen::ShadowName);
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(shadow->GetComponentsInChildren<engine::Collider>().empty());

  const Vec3 foot = screen.arCamera->WorldToScreenPoint(animal->position());
  auto floorBrightness = [&] {
    g.Step();
    const engine::Texture& picture = engine::Renderer::Of(g.rt).ReadScreen();
    float sum = 0;
    int n = 0;
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx, ++n) {
        const engine::Color c = picture.GetPixel(static_cast<int>(foot.x) + dx, static_cast<int>(foot.y) + dy);
        sum += (c.r + c.g + c.b) / 3;
      }
    return sum / static_cast<float>(n);
  };
  ASSERT_GT(foot.z, 0) << "in front of the camera";
  const float shaded = floorBrightness();
  shadow->SetActive(false);
  const float bare = floorBrightness();
  EXPECT_LT(shaded, bare * 0.8f) << "at " << foot.x << ", " << foot.y << ": " << shaded << " vs " << bare;
  EXPECT_GT(shaded, bare * 0.4f) << "soft, not a black hole";
}

TEST(ArPlacement, WhenNoAnchorCanBeMadeTheAnimalStaysWhereItWasPutAndStillTalks) {
  GameAr g({}, /*anchorsFail=*/true);
  g.StartGame();
  SeeInArScreen& screen = g.Enter(Animal::Jellyfish, QrCodeLocation::Labyrinth);
  g.FindThePlane();
  const Vec3 at = screen.placementPose().position;
  g.TapAt(g.OpenFloor());
  ASSERT_TRUE(screen.placed());
  SceneObject* animal = screen.placedItem();
  ASSERT_NE(animal, nullptr);
  EXPECT_EQ(animal->parent(), nullptr) << "unanchored";
  EXPECT_NEAR((animal->position() - at).Length(), 0, 1e-3);
  EXPECT_TRUE(screen.whaleBubbleController->isChatShowing());
  EXPECT_EQ(screen.whaleBubbleController->localize->term, "COLLECT_JELLYFISH");
  g.RunFor(0.8);
  EXPECT_NE(g.audio->Last("Jellyfish_English"), nullptr) << "the voice follows";
}

// An animal already collected, seen again: the idle template and no chat.
TEST(ArPlacement, ACollectedAnimalSeenAgainIsPlacedIdleWithoutAChat) {
  GameAr g(PrefMap{{"Jellyfish", std::string("Labyrinth")}});
  g.StartGame();
  SeeInArScreen& screen = g.Enter(Animal::Jellyfish, std::nullopt);
  EXPECT_EQ(screen.animalTemplate(), "IdleAnimals/Jellyfish");
  EXPECT_EQ(screen.placedItem(), nullptr) << "nothing is made before placement";
  g.FindThePlane();
  g.TapAt(g.OpenFloor());
  ASSERT_TRUE(screen.placed());
  EXPECT_EQ(screen.placedItem()->name(), "Jellyfish");
  g.RunFor(1);
  EXPECT_FALSE(screen.whaleBubbleController->isChatShowing());
  EXPECT_EQ(g.audio->Last("Jellyfish_English"), nullptr);
}

/* ---- Take ---- */

struct TakeCase {
  const char* what;
  Animal animal;
  std::optional<QrCodeLocation> location;
  std::optional<std::string> stored;  // the mark after Take; none: nothing stored
};

TEST(ArTake, StoresTheLocationNameAndInViewAgainModeNothing) {
  const TakeCase cases[] = {
      {"the whale at home", Animal::BlueWhale, QrCodeLocation::Home, "Home"},
      {"the whale in the maze", Animal::BlueWhale, QrCodeLocation::Labyrinth, "Labyrinth"},
      {"an animal at home", Animal::Jellyfish, QrCodeLocation::Home, "Home"},
      {"an animal in the maze", Animal::Jellyfish, QrCodeLocation::Labyrinth, "Labyrinth"},
      {"an animal seen again", Animal::Jellyfish, std::nullopt, std::nullopt},
  };
  for (const TakeCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameAr g;
    g.StartGame();
    SeeInArScreen& screen = g.Enter(c.animal, c.location);
    if (screen.warningPopupController->popup->activeSelf()) g.Accept(screen);
    g.FindThePlane();
    g.TapAt(g.OpenFloor());
    ASSERT_TRUE(screen.placed());
    const int errorsBefore = g.log.Count("_scannedLocation cannot be None.");
    if (c.animal == Animal::BlueWhale) {
      // The whale needs no rescue: its greeting reveals Take, tapped as a finger does.
      g.RunFor(1.5);
      auto* animator = screen.takeBtn->GetComponent<engine::anim::Animator>();
      ASSERT_TRUE(animator->IsInState("Shown"));
      g.Tap(*screen.takeBtn);
    } else {
      screen.takeBtn->Click();
    }
    EXPECT_EQ(g.Saved(ToString(c.animal)), c.stored);
    if (!c.stored) {
      EXPECT_EQ(g.log.Count("_scannedLocation cannot be None."), errorsBefore + 1);
      g.RunFor(3);
      EXPECT_TRUE(Showing<SeeInArScreen>()) << "the screen stays";
    } else {
      EXPECT_TRUE(g.StepUntilShowing<AnimalScreenController>(3));
    }
  }
}

/* ---- the way out ---- */

// Back leaves the AR scene: the next scan screen is a fresh one whose
// decoders read the next code.
TEST(ArBack, LeavesTheArSceneSoTheNextScanReadsCodesAgain) {
  GameAr g;
  // The game's own way in: the scan screen, the start code held up.
  ScreenManager::Instance()->ShowScreen<ScanQrScreen>(SceneNames::ArScene);
  ASSERT_TRUE(g.StepUntilShowing<ScanQrScreen>());
  g.RunFor(0.3);
  int card = g.world().ShowCardInFront(std::string(QrNames::LAB_START_GAME_QR_CODE), 0.45f, 0.2f);
  ASSERT_TRUE(g.StepUntilShowing<SeeInArScreen>(5));
  g.world().HideCard(card);
  SeeInArScreen* screen = g.Screen();
  ASSERT_EQ(screen->animal(), Animal::BlueWhale);
  g.Accept(*screen);
  g.FindThePlane();
  ASSERT_FALSE(g.world().planes().empty());

  g.Tap(*screen->topBar->backButton);
  ASSERT_TRUE(g.StepUntilShowing<MainScreenController>(1));
  auto* sm = ScreenManager::Instance();
  EXPECT_EQ(sm->activeSceneName(), SceneNames::MenuScene);
  EXPECT_TRUE(sm->screenDataList().empty());
  EXPECT_TRUE(g.world().planes().empty()) << "the session was reset";
  EXPECT_FALSE(g.Saved("BlueWhale").has_value()) << "leaving takes nothing";

  // Scan again: the whale was not taken, so the game is still ready to
  // start, and the start code is read again and opens its encounter.
  ScreenManager::Instance()->ShowScreen<ScanQrScreen>(SceneNames::ArScene);
  ASSERT_TRUE(g.StepUntilShowing<ScanQrScreen>());
  g.RunFor(0.3);
  g.world().ShowCardInFront(std::string(QrNames::LAB_START_GAME_QR_CODE), 0.45f, 0.2f);
  ASSERT_TRUE(g.StepUntilShowing<SeeInArScreen>(5)) << "the second scan reads the code";
  EXPECT_EQ(g.Screen()->animal(), Animal::BlueWhale);
}

TEST(ArLeaving, ForgetsTheEncounterAndListensToNothing) {
  GameAr g;
  g.StartGame();
  SeeInArScreen& screen = g.Place(Animal::Jellyfish);
  ASSERT_TRUE(screen.placed());
  EXPECT_EQ(screen.timerText->text, "00:00:05");

  // Leaving in place, as the screen manager hides a screen.
  engine::ui::Button& photo = *screen.photo->takePhotoBTN;
  engine::ui::Button& take = *screen.takeBtn;
  screen.object().SetActive(false);
  EXPECT_EQ(screen.animal(), Animal::None);
  EXPECT_FALSE(screen.placementPoseIsValid());
  EXPECT_EQ(screen.placedItem(), nullptr);
  EXPECT_EQ(screen.animalTemplate(), "");
  EXPECT_FALSE(photo.onClick.HasListeners());
  EXPECT_FALSE(take.onClick.HasListeners());
  EXPECT_FALSE(screen.warningPopupController->OnAccept.HasListeners());
  PlayTimeManager::Instance()->TimerTick.Invoke(61'000);
  ScoreManager::Instance()->ScoreChanged.Invoke(77);
  EXPECT_EQ(screen.timerText->text, "00:00:05");
  EXPECT_NE(screen.scoreText->text, "77");
}

TEST(ArEntry, WithoutSharedDataTheScreenStaysInert) {
  GameAr g;
  g.StartGame();
  ScreenManager::Instance()->ShowScreen<SeeInArScreen>(SceneNames::ArScene, nullptr, true, false);
  ASSERT_TRUE(g.StepUntilShowing<SeeInArScreen>());
  SeeInArScreen& screen = *g.Screen();
  EXPECT_TRUE(g.log.Contains(engine::LogLevel::Error, "Missing info about scanned animal (shared data is empty)."));
  EXPECT_FALSE(screen.warningPopupController->popup->activeSelf());
  EXPECT_FALSE(screen.isAgreementAccepted());
  g.FindThePlane();
  g.TapAt(g.OpenFloor());
  EXPECT_FALSE(screen.placed());
  EXPECT_FALSE(screen.takeBtn->onClick.HasListeners());
}

}  // namespace
