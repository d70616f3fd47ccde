// The real templates of the seal, penguin, killer whale, lionfish and shark
// met in the 2D encounter: the rescue done with a finger shows the Take
// button only at its end, and what trapped the animal is drawn before and
// gone after.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/templates/AnimalTemplates.h"
#include "content/Game.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecorderOutput.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "platform/ar/SimulatedDevice.h"

using namespace kelvorn;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// A power of two, so frame times add up without rounding: 0.5 s is exactly 32 frames.
constexpr double kFrame = 1.0 / 64;

// A running 2D encounter with one animal, and the finger that plays it. The recorder and the
// simulated device are declared before the session, so they exist when it starts and are destroyed
// after it.
struct Encounter {
  std::shared_ptr<engine::RecorderOutput> audio = std::make_shared<engine::RecorderOutput>();
  platform::ar::ScopedSimulatedDevice device{[] {
    platform::ar::SimulatedDevice d;
    d.availability = platform::ar::DeviceAvailability::Unsupported;
    return d;
  }()};
  std::unique_ptr<content::GameSession> game;
  SeeIn2dScreen* screen = nullptr;
  SceneObject* animal = nullptr;

  explicit Encounter(Animal a) {
    content::GameSession::Options options;
    // Set before the first scene, so that scene's sounds are recorded too.
    options.beforeFirstScene = [this](engine::Runtime& r) { engine::AudioSystem::Of(r).SetOutput(audio); };
    game = std::make_unique<content::GameSession>(options);
    rt().RunFor(0.1, kFrame);
    auto bag = std::make_shared<SharedData>();
    bag->Put(SharedDataKeys::ScannedAnimal, a);
    bag->Put(SharedDataKeys::QrScannedLocation, QrCodeLocation::Home);
    ScreenManager::Instance()->ShowScreen<SeeIn2dScreen>(SceneNames::ArScene, bag, false, false);
    // Waits at most 2 s for the screen to be both current and active in the hierarchy.
    rt().RunUntil(
        [] {
          auto* s = ScreenManager::Instance()->ActiveScreen();
          return s && dynamic_cast<SeeIn2dScreen*>(s) && s->object().activeInHierarchy();
        },
        2, kFrame);
    // Null if another screen is up; the animal then stays null as well, which the tests assert on
    // before using either.
    screen = dynamic_cast<SeeIn2dScreen*>(ScreenManager::Instance()->ActiveScreen());
    if (screen) animal = content::Model(screen->placedItem());
    rt().RunFor(0.5, kFrame);
  }

  engine::Runtime& rt() { return game->runtime(); }
  bool TakeShown() { return screen->takeBtn->GetComponent<engine::anim::Animator>()->IsInState("Shown"); }

  // Projects the object's own position, not the centre of its hit box, and drops the depth.
  Vec2 At(const SceneObject& o) {
    Vec3 p = engine::Camera::main(rt())->WorldToScreenPoint(o.position());
    return {p.x, p.y};
  }
  void Tap(const SceneObject& o) {
    auto& input = engine::Input::Of(rt());
    input.TouchDown(0, At(o));
    rt().Step(kFrame);
    // The point is worked out again, since the object or the camera may have moved during the
    // frame.
    input.TouchUp(0, At(o));
    rt().Step(kFrame);
  }
  void Rub(const SceneObject& o) {
    auto& input = engine::Input::Of(rt());
    // Taken once, so the strokes stay around the starting point even if the object moves under the
    // finger.
    const Vec2 at = At(o);
    input.TouchDown(0, at);
    rt().Step(kFrame);
    for (int i = 0; i < 6; ++i) {
      // Goes 30 pixels left, then swings 60 pixels from side to side five times: 330 pixels of
      // travel before the release.
      input.TouchMove(0, {at.x + (i % 2 ? 30.0f : -30.0f), at.y});
      rt().Step(kFrame);
    }
    input.TouchUp(0, at);
    rt().Step(kFrame);
  }

  // The world as the camera draws it (no balloon or buttons over it): a
  // square of pixels around a screen point.
  std::vector<engine::Color> Seen(Vec2 at) {
    engine::Texture frame(engine::Screen::width(), engine::Screen::height());
    engine::Renderer::RenderCamera(rt(), *engine::Camera::main(rt()), frame);
    // 40 pixels on each side of the centre one make 81.
    return frame.GetPixels(int(at.x) - 40, int(at.y) - 40, 81, 81);
  }
};

// The share of pixels that changed clearly between two looks.
float Changed(const std::vector<engine::Color>& a, const std::vector<engine::Color>& b) {
  // Adds up the differences of the three channels: 0.05 in each gives 0.15 and does not count, 0.2
  // in each gives 0.6 and does. Both looks must be the same size and not empty.
  int changed = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    changed += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) > 0.3f;
  return float(changed) / float(a.size());
}

enum class Gesture { Rub, Tap };

struct Step {
  const char* object;  // under the animal's root
  Gesture gesture;
};

// Each case gets a fresh encounter. The trap is looked at before the first touch, the steps are
// played in order, and the same screen points are looked at again after the wait.
TEST(HoldRescuesInTheGame, TheFingersWorkShowsTakeOnlyAtItsEndAndClearsWhatTrappedTheAnimal) {
  struct Case {
    Animal animal;
    std::vector<Step> steps;
    std::vector<const char*> trap;  // drawn over the animal before, gone after
    double settle;                  // from the last step to the Take button
  };
  // The touched part need not be the whole trap: rubbing the seal's right net must clear both
  // nets, and tapping the shark's body must clear the pieces under Island.
  const Case cases[] = {
      {Animal::Seal, {{"Net/rightNet", Gesture::Rub}}, {"Net/leftNet", "Net/rightNet"}, 6.6},
      {Animal::Penguin, {{"Ring", Gesture::Rub}}, {"Ring/RingLeft", "Ring/RingRight"}, 1.6},
      {Animal::KillerWhale, {{"Bag", Gesture::Tap}, {"Bottle", Gesture::Tap}}, {"Bag", "Bottle"}, 0.6},
      {Animal::Pterois,
       {{"Cup", Gesture::Tap},
        {"Can", Gesture::Tap},
        {"Bag", Gesture::Tap},
        {"Bottle", Gesture::Tap},
        {"Carton", Gesture::Tap},
        {"Wrapper", Gesture::Tap}},
       {"Cup", "Can", "Bag", "Bottle", "Carton", "Wrapper"},
       0.6},
      {Animal::GreatWhiteShark, {{"Body", Gesture::Tap}}, {"Island/FishingLine", "Island/Bag", "Island/Can"}, 1.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.animal));
    Encounter e(c.animal);
    ASSERT_NE(e.animal, nullptr);

    std::vector<SceneObject*> trap;
    std::vector<Vec2> where;
    std::vector<std::vector<engine::Color>> before;
    for (const char* path : c.trap) {
      SceneObject* o = e.animal->FindChild(path);
      ASSERT_NE(o, nullptr) << path;
      auto* quad = o->GetComponent<engine::QuadRenderer>();
      ASSERT_TRUE(quad && quad->texture) << path << " has its picture";
      trap.push_back(o);
      where.push_back(e.At(*o));
      // Must come before any touch, while the trap is still drawn.
      before.push_back(e.Seen(where.back()));
    }

    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      // Checked before every step, so with several pieces a Take button shown after only some of
      // them fails here.
      EXPECT_FALSE(e.TakeShown()) << "before step " << i + 1;
      SceneObject* target = e.animal->FindChild(c.steps[i].object);
      ASSERT_NE(target, nullptr) << c.steps[i].object;
      if (c.steps[i].gesture == Gesture::Tap)
        e.Tap(*target);
      else
        e.Rub(*target);
    }
    // The trap checks below rely on this wait too, not only the Take button.
    e.rt().RunFor(c.settle, kFrame);
    EXPECT_TRUE(e.TakeShown());
    for (std::size_t i = 0; i < trap.size(); ++i) {
      EXPECT_FALSE(trap[i]->activeInHierarchy()) << c.trap[i];
      // Looks where the piece was at the start, not where it is now. Of the 6561 pixels, at least
      // 985 must have changed, so a piece that is inactive but leaves the same picture behind
      // still fails.
      EXPECT_GT(Changed(before[i], e.Seen(where[i])), 0.15f) << c.trap[i] << " no longer drawn there";
    }
  }
}

// Follows one seal through a single timeline; the recorder's counts add up from the start, so each
// check includes the sounds before it.
TEST(HoldRescuesInTheGame, TheSealCriesForHelpAfterTheGuideHasSpokenAndCallsHappilyWhenFree) {
  Encounter e(Animal::Seal);
  ASSERT_NE(e.animal, nullptr);
  e.rt().RunFor(6.5, kFrame);
  const auto* greeting = e.audio->Last("Seal_English");
  ASSERT_NE(greeting, nullptr);
  // The stop time is read below, so the line must have ended by now.
  ASSERT_TRUE(greeting->stopTime.has_value()) << "the guide's line is over";
  ASSERT_EQ(e.audio->Count("SealHelp"), 1);
  EXPECT_GE(e.audio->Last("SealHelp")->startTime, *greeting->stopTime) << "no cry over the guide's words";
  e.rt().RunFor(6, kFrame);  // still caught: it cries again
  EXPECT_EQ(e.audio->Count("SealHelp"), 2);
  EXPECT_EQ(e.audio->Count("SealHappy"), 0);

  e.Rub(*e.animal->FindChild("Net/leftNet"));
  // With the 0.3 s below, this pins the happy call between 1.4 s and 1.7 s after the finger lifts.
  e.rt().RunFor(1.4, kFrame);
  EXPECT_EQ(e.audio->Count("SealHappy"), 0);
  e.rt().RunFor(0.3, kFrame);
  EXPECT_EQ(e.audio->Count("SealHappy"), 1) << "as the rescued leap starts";
  EXPECT_TRUE(e.TakeShown());
  // Longer than the 6 s in which the second cry came, so a seal still crying would most likely be
  // heard.
  e.rt().RunFor(7, kFrame);
  EXPECT_EQ(e.audio->Count("SealHelp"), 2) << "a free seal cries no more";
}

}  // namespace
