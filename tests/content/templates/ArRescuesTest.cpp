// The game's animal templates placed in a small AR world, as the AR
// encounter places them: on the found floor some metres away, turned to
// the phone and 20 degrees past, pinned to an anchor. Every rescue is then
// played with a finger where its parts are drawn on the AR camera's
// picture, from where the phone stands and however it is turned, and ends
// in the AR Take button.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/Game.h"
#include "content/templates/AnimalTemplates.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecorderOutput.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/encounter/Blurscript.h"
#include "game/animals/AnimalUtil.h"
#include "game/encounter/CameraImageExample.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/encounter/SeeInArScreen.h"
#include "game/qr/ArSupportChecker.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "platform/ar/ARAnchorManager.h"
#include "platform/ar/ARCameraManager.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/ARRaycastManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/ARSessionOrigin.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/ar/SimulatedWorld.h"
#include "platform/os/Vibration.h"

using namespace kelvorn;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
namespace ar = platform::ar;

namespace {

constexpr double kFrame = 1.0 / 64;

ar::SimulatedDevice Phone() {
  ar::SimulatedDevice d;
  d.checkFrames = 2;
  d.initializeFrames = 2;
  return d;
}

engine::anim::ControllerPtr HoldsPlay() {
  engine::anim::ControllerBuilder b;
  b.Trigger("play");
  b.State("Still").Default();
  return b.Build();
}

// Where the centre of a part's hit box is drawn; false when behind the
// camera or off the screen.
bool Drawn(const engine::Camera& camera, const SceneObject& o, Vec2& at) {
  const auto* c = o.GetComponent<engine::Collider>();
  const Vec3 p = camera.WorldToScreenPoint(c ? o.TransformPoint(c->center) : o.position());
  at = {p.x, p.y};
  return p.z > 0 && p.x > 0 && p.y > 0 && p.x < float(camera.pixelWidth()) && p.y < float(camera.pixelHeight());
}

// A finger on the screen: each call feeds its frames and steps them.
struct Finger {
  engine::Runtime& rt;
  engine::Input& input() { return engine::Input::Of(rt); }
  void Tap(Vec2 at) {
    input().TouchDown(0, at);
    rt.Step(kFrame);
    input().TouchUp(0, at);
    rt.Step(kFrame);
  }
  void Rub(Vec2 at) {
    input().TouchDown(0, at);
    rt.Step(kFrame);
    for (int i = 0; i < 8; ++i) {
      input().TouchMove(0, {at.x + (i % 2 ? 6.0f : -6.0f), at.y});
      rt.Step(kFrame);
    }
    input().TouchUp(0, at);
    rt.Step(kFrame);
  }
  void SwipeRight(Vec2 from, float pixels) {
    input().TouchDown(0, from);
    rt.Step(kFrame);
    for (int i = 1; i <= 8; ++i) {
      input().TouchMove(0, {from.x + pixels * float(i) / 8, from.y});
      rt.Step(kFrame);
    }
    input().TouchUp(0, {from.x + pixels, from.y});
    rt.Step(kFrame);
  }
};

// Where the phone stands when the animal is placed, and how it is turned
// afterwards, before the rescue.
struct Stance {
  const char* what;
  Vec3 walk;         // from the start (1.4 m up, looking 20 degrees down), metres right, up, forward
  float yaw = 0;     // degrees right, before walking
  float pitch = 0;   // degrees further down, before placing
  float turnAfter = 0, tiltAfter = 0;  // degrees, after placing
};

const Stance kStances[] = {
    {"straight ahead", {0, 0, 0.4f}},
    {"turned right round and walked, looking further down", {0.3f, 0, 1.0f}, 135, 6},
    {"turned left, the animal off the middle after a turn and a tilt", {0, 0, 0.5f}, -70, 5, 6, -4},
};

// The AR encounter's world without its screen: session, origin, AR camera
// with its managers, the Take button tagged for AR, the blur plane in front
// of the camera, the tint and the too-close warning.
struct ArWorld {
  ar::ScopedSimulatedDevice device{Phone()};
  std::shared_ptr<platform::os::RecordingVibration> motor = std::make_shared<platform::os::RecordingVibration>();
  platform::os::ScopedVibrator scopedMotor{motor};
  std::shared_ptr<engine::RecorderOutput> audio = std::make_shared<engine::RecorderOutput>();
  engine::LogCapture log;
  std::unique_ptr<content::GameSession> game;
  engine::Camera* camera = nullptr;
  ar::ARRaycastManager* raycasts = nullptr;
  ar::ARAnchorManager* anchors = nullptr;
  SceneObject* take = nullptr;
  SceneObject* blurPlane = nullptr;
  SceneObject* warning = nullptr;
  engine::ui::Image* fade = nullptr;
  SceneObject* animal = nullptr;  // the placed root
  SceneObject* model = nullptr;

  ArWorld() {
    content::GameSession::Options options;
    options.firstScene = "ArRescue";
    options.beforeFirstScene = [this](engine::Runtime& r) {
      engine::AudioSystem::Of(r).SetOutput(audio);
      engine::Input::Of(r).SetScreenSize(540, 960);  // the desktop window's size, and quicker to draw
      r.RegisterScene("ArRescue", [this](engine::Runtime& rt, engine::Scene&) { Build(rt); });
    };
    game = std::make_unique<content::GameSession>(options);
    rt().RunUntil([] { return ar::ARSession::state() == ar::ARSessionState::SessionTracking; }, 2, kFrame);
  }

  void Build(engine::Runtime& r) {
    r.CreateObject("Managers").AddComponent<ArSupportChecker>();
    r.CreateObject("AR Session").AddComponent<ar::ARSession>();
    auto& origin = r.CreateObject("AR Session Origin");
    auto& o = origin.AddComponent<ar::ARSessionOrigin>();
    origin.AddComponent<ar::ARPlaneManager>();
    raycasts = &origin.AddComponent<ar::ARRaycastManager>();
    anchors = &origin.AddComponent<ar::ARAnchorManager>();
    auto& cam = r.CreateObject("AR Camera", &origin);
    cam.SetTag(engine::Camera::kMainCameraTag);
    camera = &cam.AddComponent<engine::Camera>();
    cam.AddComponent<ar::ARCameraManager>();
    o.camera = camera;
    auto& blur = r.CreateObject("BlurPlane", &cam);
    blur.SetTag("blur");
    blur.SetLocalPosition({0, 0, 0.35f});
    auto& blurQuad = blur.AddComponent<engine::QuadRenderer>();
    blurQuad.size = {1, 1};
    blurQuad.color = engine::Color{1, 1, 1, 0};  // draws nothing but its blur
    blurPlane = &blur;

    auto& canvas = r.CreateObject("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    auto& fadeObject = r.CreateObject("FADEIMAGE", &canvas);
    fadeObject.AddComponent<engine::ui::RectTransform>();
    fade = &fadeObject.AddComponent<engine::ui::Image>();
    auto& popup = r.CreateObject("TooClosePopup", &canvas);
    popup.AddComponent<engine::ui::RectTransform>();
    warning = &r.CreateObject("Warning", &popup);
    warning->AddComponent<engine::ui::RectTransform>();
    warning->SetActive(false);

    auto& button = r.CreateObject("TakeAr", &canvas);
    button.SetTag("take_ar");
    button.AddComponent<engine::anim::Animator>().controller = HoldsPlay();
    take = &button;
  }

  engine::Runtime& rt() { return game->runtime(); }
  ar::SimulatedWorld& world() { return ar::SimulatedWorld::Of(rt()); }
  bool TakeRevealed() { return take->GetComponent<engine::anim::Animator>()->GetTrigger("play"); }

  // Walks the phone in small steps so the floor under it is found.
  void Walk(Vec3 by) {
    const int steps = 20;
    for (int i = 0; i < steps; ++i) {
      world().Walk(by * (1.0f / steps));
      rt().Step(kFrame);
    }
  }

  // What the AR encounter does with a tap on the found floor: the animal at
  // the hit, facing the camera on the level and 20 degrees past, pinned.
  bool Place(Animal a) {
    std::vector<ar::ARRaycastHit> hits;
    const Vec2 centre{camera->pixelWidth() / 2.0f, camera->pixelHeight() / 2.0f};
    if (!raycasts->Raycast(centre, hits)) return false;
    const ar::Pose pose = hits.front().pose;
    animal = rt().Instantiate("InteractedAnimals/" + ToString(a));
    if (!animal) return false;
    animal->SetPosition(pose.position);
    animal->SetRotation(pose.rotation);
    const Vec3 cam = camera->object().position();
    animal->LookAt({cam.x, animal->position().y, cam.z});
    animal->SetEulerAngles({0, animal->eulerAngles().y + 20, 0});
    if (auto* anchor = anchors->AddAnchor(pose)) animal->SetParent(&anchor->object(), true);
    model = content::Model(animal);
    return model != nullptr;
  }

};

enum class Gesture { Tap, Rub, SwipeRight };

// A rescue as the player plays it: what is touched, in order, under the
// animal's model; an empty path is a swipe anywhere.
struct Rescue {
  Animal animal;
  Gesture gesture;
  std::vector<std::string> parts;
  double settle;  // from the last touch to the Take button
};

std::vector<std::string> Numbered(const std::string& prefix, int count) {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// Pieces tagged "rubbish" under the model, in the order the template made them.
std::vector<std::string> RubbishOf(SceneObject& model) {
  std::vector<std::string> out;
  std::function<void(SceneObject&, const std::string&)> walk = [&](SceneObject& o, const std::string& path) {
    for (auto* child : o.children()) {
      std::string p = path.empty() ? child->name() : path + "/" + child->name();
      if (child->tag() == "rubbish") out.push_back(p);
      walk(*child, p);
    }
  };
  walk(model, "");
  return out;
}

const Rescue kRescues[] = {
    {Animal::Dolphin, Gesture::Rub, Numbered("foo", 5), 1.5},
    {Animal::ButterflyFish, Gesture::Rub, Numbered("Pollution/foo", 4), 1.5},
    {Animal::Seal, Gesture::Rub, {"Net/leftNet"}, 6.6},
    {Animal::Penguin, Gesture::Rub, {"Ring"}, 1.6},
    {Animal::KillerWhale, Gesture::Tap, {}, 0.6},
    {Animal::Pterois, Gesture::Tap, {}, 0.6},
    {Animal::GreatWhiteShark, Gesture::Tap, {"Body"}, 1.6},
    {Animal::Anoplogaster, Gesture::Tap, {}, 1.8},
    {Animal::YellowBoxfish, Gesture::Tap, {}, 1.8},
    {Animal::Octopus, Gesture::Tap, {}, 1.8},
    {Animal::Crab, Gesture::Tap, {}, 1.8},
    {Animal::Marlin, Gesture::Tap, {}, 1.8},
    {Animal::Seahorse, Gesture::Tap, {}, 1.8},
    {Animal::Manta, Gesture::SwipeRight, {}, 2.5},
};

// Plays the rescue with a finger where each part is drawn by the camera,
// after checking the finger's ray reaches that part and nothing in front of
// or behind it; the Take button stays hidden until the last touch.
void PlayRescue(engine::Runtime& rt, const engine::Camera& camera, SceneObject& model, const Rescue& r,
                const std::function<bool()>& takeRevealed) {
  Finger finger{rt};
  std::vector<std::string> parts = r.parts.empty() && r.gesture == Gesture::Tap ? RubbishOf(model) : r.parts;
  ASSERT_EQ(parts.empty(), r.gesture == Gesture::SwipeRight);
  if (r.gesture == Gesture::SwipeRight) {
    // Swipes anywhere close the pipes (each moving frame past the distance
    // counts, so fewer swipes than frames may do); the third frees the manta.
    Vec2 body;
    ASSERT_TRUE(Drawn(camera, *model.FindChild("Body"), body)) << "the manta is in view";
    EXPECT_FALSE(takeRevealed()) << "not before the pipes are closed";
    for (int i = 0; i < 12; ++i) {
      finger.SwipeRight({120, 300}, 300);
      rt.RunFor(0.1, kFrame);
    }
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(parts[i]);
    EXPECT_FALSE(takeRevealed()) << "not before the rescue ends";
    SceneObject* part = model.FindChild(parts[i]);
    ASSERT_NE(part, nullptr);
    Vec2 at;
    ASSERT_TRUE(Drawn(camera, *part, at)) << "on the screen";
    auto hit = engine::Physics::RaycastFromScreen(rt, at);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, part);
    if (r.gesture == Gesture::Tap)
      finger.Tap(at);
    else
      finger.Rub(at);
    if (i + 1 < parts.size()) rt.RunFor(0.3, kFrame);
  }
}

TEST(RescuesInAr, EveryRescueIsPlayedWhereItsPartsAreDrawnAndEndsInTheArTake) {
  for (const Stance& stance : kStances) {
    for (const Rescue& r : kRescues) {
      SCOPED_TRACE(std::string(stance.what) + ", " + ToString(r.animal));
      ArWorld w;
      w.world().Move({}, stance.yaw, stance.pitch);
      w.Walk(stance.walk);
      ASSERT_FALSE(w.world().planes().empty()) << "the floor was found";
      ASSERT_TRUE(w.Place(r.animal));
      const float away = (w.animal->position() - w.camera->object().position()).Length();
      EXPECT_GT(away, 1.5f) << "placed some metres away";
      w.world().Move({}, stance.turnAfter, stance.tiltAfter);
      w.rt().RunFor(0.5, kFrame);  // the greeting; the anchor holds the animal where it was put
      EXPECT_NE(w.animal->parent(), nullptr) << "pinned to its anchor";

      PlayRescue(w.rt(), *w.camera, *w.model, r, [&] { return w.TakeRevealed(); });
      if (::testing::Test::HasFatalFailure()) return;
      w.rt().RunFor(r.settle, kFrame);
      EXPECT_TRUE(w.TakeRevealed());
      EXPECT_FALSE(w.log.Contains("takeBTN is not set."));
    }
  }
}

// The same on the game's own AR scene and screen: a maze animal entered from
// its code goes straight to finding the floor, is placed by a tap on the
// screen's centre, rescued with the finger, and its revealed Take button on
// the AR screen takes it into the collection with the location.
TEST(RescuesInAr, OnTheArScreenEachKindOfRescueRevealsItsTakeAndTakes) {
  const Animal kinds[] = {Animal::Dolphin, Animal::ButterflyFish, Animal::Seal,  Animal::Penguin,
                          Animal::Pterois, Animal::GreatWhiteShark, Animal::Octopus, Animal::Manta};
  for (Animal a : kinds) {
    const Rescue* r = nullptr;
    for (const Rescue& each : kRescues)
      if (each.animal == a) r = &each;
    ASSERT_NE(r, nullptr);
    SCOPED_TRACE(ToString(a));
    ar::ScopedSimulatedDevice device(Phone());
    engine::LogCapture log;
    content::GameSession game([] {
      content::GameSession::Options o;
      o.beforeFirstScene = [](engine::Runtime& rt) { engine::Input::Of(rt).SetScreenSize(540, 960); };
      return o;
    }());
    auto& rt = game.runtime();
    rt.RunFor(0.1, kFrame);
    auto bag = std::make_shared<SharedData>();
    bag->Put(SharedDataKeys::ScannedAnimal, a);
    bag->Put(SharedDataKeys::QrScannedLocation, QrCodeLocation::Labyrinth);
    ScreenManager::Instance()->ShowScreen<SeeInArScreen>(SceneNames::ArScene, bag, false, false);
    rt.RunFor(0.5, kFrame);
    auto* screen = dynamic_cast<SeeInArScreen*>(ScreenManager::Instance()->ActiveScreen());
    ASSERT_NE(screen, nullptr);
    auto& world = ar::SimulatedWorld::Of(rt);
    for (int i = 0; i < 120 && world.planes().empty(); ++i) {
      world.Walk({0, 0, 0.01f});
      rt.Step(kFrame);
    }
    ASSERT_FALSE(world.planes().empty());
    rt.RunFor(1.0, kFrame);  // the find-a-floor card fades, tap-to-place shows
    engine::Camera* camera = engine::Camera::main(rt);
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(camera->object().GetComponent<ar::ARCameraManager>(), nullptr) << "the AR camera is the main one";
    Finger{rt}.Tap({camera->pixelWidth() / 2.0f, camera->pixelHeight() / 2.0f});
    ASSERT_NE(screen->placedItem(), nullptr) << "placed by the tap";
    SceneObject* model = content::Model(screen->placedItem());
    ASSERT_NE(model, nullptr);
    rt.RunFor(0.5, kFrame);

    auto* take = screen->takeBtn->GetComponent<engine::anim::Animator>();
    ASSERT_NE(take, nullptr);
    PlayRescue(rt, *camera, *model, *r, [&] { return take->IsInState("Shown"); });
    if (::testing::Test::HasFatalFailure()) return;
    rt.RunFor(r->settle + 0.5, kFrame);
    EXPECT_TRUE(take->IsInState("Shown"));
    EXPECT_FALSE(log.Contains("takeBTN is not set."));
    Finger{rt}.Tap(screen->takeBtn->GetComponent<engine::ui::RectTransform>()->WorldCenter());
    EXPECT_EQ(rt.prefs().GetString(ToString(a), "<none>"), "Labyrinth");
  }
}

// The picture faces the phone the right way round, the pieces lie in front
// of the animal as the phone sees them, and the picture stands on the floor.
TEST(RescuesInAr, ThePlacedAnimalFacesThePhoneWithItsRescueInFrontAndStandsOnTheFloor) {
  ArWorld w;
  w.Walk({0, 0, 0.4f});
  ASSERT_TRUE(w.Place(Animal::Dolphin));
  w.rt().Step(kFrame);
  SceneObject* body = w.model->FindChild("Body");
  SceneObject* piece = w.model->FindChild("foo1");
  ASSERT_TRUE(body && piece);
  const Vec3 eye = w.camera->object().position();
  // The quad's front (its -z) turned towards the phone: the picture is not mirrored.
  const Vec3 front = body->rotation() * Vec3{0, 0, -1};
  EXPECT_GT(engine::Dot(front, (eye - body->position()).Normalized()), 0.9f);  // 20 degrees past facing
  const Vec3 right = body->rotation() * Vec3::Right();
  EXPECT_GT(engine::Dot(right, w.camera->object().rotation() * Vec3::Right()), 0.9f)
      << "the picture's right is the screen's right";
  EXPECT_LT(w.camera->WorldToCameraPoint(piece->position()).z, w.camera->WorldToCameraPoint(body->position()).z)
      << "the oil is nearer the phone";
  // The picture's foot just above the floor the animal was placed on.
  const float side = body->GetComponent<engine::QuadRenderer>()->size.y * body->lossyScale().y;
  const float foot = body->position().y - side / 2;
  EXPECT_NEAR(foot, w.animal->position().y + 0.1f * content::kArScale, 0.02f);
  EXPECT_NEAR(side, 2.7f * content::kArScale, 1e-3f);
}

/* ---- the proximity blur on every template ---- */

TEST(ProximityBlurOnTemplates, EveryAnimalCarriesItWiredToTheScenesBlurPlane) {
  ArWorld w;
  std::vector<Animal> animals = AnimalUtil::CollectableAnimals();
  animals.push_back(Animal::BlueWhaleWithMom);
  for (const char* kind : {"InteractedAnimals/", "IdleAnimals/"}) {
    for (Animal a : animals) {
      SCOPED_TRACE(kind + ToString(a));
      SceneObject* root = w.rt().Instantiate(kind + ToString(a));
      ASSERT_NE(root, nullptr);
      SceneObject* model = content::Model(root);
      ASSERT_NE(model, nullptr);
      auto* blur = model->GetComponent<Blurscript>();
      ASSERT_NE(blur, nullptr);
      EXPECT_EQ(blur->blur.get(), w.blurPlane);
      ASSERT_NE(blur->blurMaterial, nullptr);
      EXPECT_EQ(blur->blurMaterial, w.blurPlane->GetComponent<engine::QuadRenderer>()->material)
          << "the strength it sets is the plane's";
      EXPECT_EQ(blur->e.get(), model->GetComponent<CameraImageExample>());
      w.rt().DestroyImmediate(root);
    }
  }
}

// Walking the phone up to a placed animal: the blur plane on with a strength
// its drawing uses, then the tint in the colour the camera sees, the warning
// and one buzz; walking back clears it all.
TEST(ProximityBlurOnTemplates, WalkingUpToThePlacedAnimalBlursTintsAndWarnsOnce) {
  ArWorld w;
  w.Walk({0, 0, 0.4f});
  ASSERT_TRUE(w.Place(Animal::Seal));
  w.rt().RunFor(0.2, kFrame);
  auto* blur = w.model->GetComponent<Blurscript>();
  ASSERT_NE(blur, nullptr);
  auto distance = [&] { return (w.camera->object().position() - w.model->position()).Length() - 0.5f; };
  ASSERT_GT(distance(), blur->minDistToBlur) << "placed far enough that nothing shows yet";
  EXPECT_EQ(blur->blurMaterial->GetFloat(Blurscript::BlurStrengthProperty), 0.0f);
  EXPECT_FALSE(w.warning->activeSelf());

  // Straight at the animal's middle, level, in small steps.
  const Vec3 target = w.model->position();
  auto stepTowards = [&](float until) {
    for (int i = 0; i < 400 && distance() > until; ++i) {
      Vec3 eye = w.camera->object().position();
      Vec3 to = target - eye;
      w.world().SetDevicePose(eye + to.Normalized() * 0.02f, engine::Quat::LookRotation(to));
      w.rt().Step(kFrame);
    }
  };
  stepTowards(0.8f);
  w.rt().Step(kFrame);
  EXPECT_TRUE(w.blurPlane->activeSelf());
  EXPECT_GT(blur->blurMaterial->GetFloat(Blurscript::BlurStrengthProperty), 0.0f);
  EXPECT_EQ(w.motor->buzzes(), 0) << "no buzz before the tint";
  stepTowards(0.3f);
  w.rt().RunFor(0.1, kFrame);
  EXPECT_TRUE(w.warning->activeSelf());
  EXPECT_GT(w.fade->color.a, 0.3f);
  EXPECT_EQ(w.motor->buzzes(), 1);
  EXPECT_TRUE(w.log.Contains("color = RGBA(")) << "the tint's colour was sampled from the camera";

  w.world().SetDevicePose(w.camera->object().position() - (target - w.camera->object().position()).Normalized() * 3,
                          w.camera->object().rotation());
  w.rt().RunFor(0.1, kFrame);
  EXPECT_FALSE(w.blurPlane->activeSelf());
  EXPECT_FALSE(w.warning->activeSelf());
  EXPECT_EQ(w.fade->color.a, 0.0f);
  EXPECT_EQ(blur->blurMaterial->GetFloat(Blurscript::BlurStrengthProperty), 0.0f);
  EXPECT_EQ(w.motor->buzzes(), 1);
}

// In the 2D encounter the same component finds the fixed camera metres
// away: it never blurs, tints, warns or buzzes, even while the gull's
// flight moves that camera.
TEST(ProximityBlurOnTemplates, InThe2dEncounterItNeverShows) {
  for (Animal a : {Animal::Seagull, Animal::Dolphin, Animal::BlueWhaleWithMom}) {
    SCOPED_TRACE(ToString(a));
    ar::SimulatedDevice noAr;
    noAr.availability = ar::DeviceAvailability::Unsupported;
    ar::ScopedSimulatedDevice device(noAr);
    auto motor = std::make_shared<platform::os::RecordingVibration>();
    platform::os::ScopedVibrator scopedMotor(motor);
    content::GameSession game({});
    auto& rt = game.runtime();
    rt.RunFor(0.1, kFrame);
    auto bag = std::make_shared<SharedData>();
    bag->Put(SharedDataKeys::ScannedAnimal, a);
    bag->Put(SharedDataKeys::QrScannedLocation, QrCodeLocation::Home);
    ScreenManager::Instance()->ShowScreen<SeeIn2dScreen>(SceneNames::ArScene, bag, false, false);
    SeeIn2dScreen* screen = nullptr;
    for (int i = 0; i < 128 && !(screen && screen->placedItem()); ++i) {
      rt.Step(kFrame);
      screen = dynamic_cast<SeeIn2dScreen*>(ScreenManager::Instance()->ActiveScreen());
    }
    ASSERT_TRUE(screen && screen->placedItem());
    SceneObject* model = content::Model(screen->placedItem());
    ASSERT_NE(model, nullptr);
    auto* blur = model->GetComponent<Blurscript>();
    ASSERT_NE(blur, nullptr);
    if (a == Animal::Seagull) {
      engine::Input::Of(rt).KeyDown("space");  // it takes off, the camera follows
      rt.RunFor(0.5, kFrame);
      engine::Input::Of(rt).KeyUp("space");
    }
    rt.RunFor(2.0, kFrame);
    EXPECT_EQ(blur->cameraPosition.get(), &engine::Camera::main(rt)->object()) << "it measures the 2D camera";
    EXPECT_EQ(blur->blurvalue, 0.0f);
    EXPECT_EQ(blur->color, engine::Color::Clear());
    EXPECT_EQ(motor->buzzes(), 0);
    EXPECT_FALSE(screen->tooClosePopup->GetChild(0)->activeSelf());
  }
}

}  // namespace
