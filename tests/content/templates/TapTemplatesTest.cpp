// The tap rescues of the game's own templates, met in the 2D encounter: the
// rubbish is drawn where a finger can reach it, each tap takes one piece
// away, and the last one ends in the Take button.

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
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ParticleEmitter.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Renderer.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "platform/ar/SimulatedDevice.h"

using namespace kelvorn;
using engine::SceneObject;
using engine::Vec3;

namespace {

// A 64th of a second is an exact binary fraction, so adding frames up brings no rounding drift.
constexpr double kFrame = 1.0 / 64;

// Members are destroyed in reverse order, so the simulated device, the audio recorder and the log
// capture all outlive the game that runs on them. Keep the game declared after them.
struct Encounter {
  platform::ar::ScopedSimulatedDevice device;
  std::shared_ptr<engine::RecorderOutput> audio = std::make_shared<engine::RecorderOutput>();
  engine::LogCapture log;
  std::unique_ptr<content::GameSession> game;
  SeeIn2dScreen* screen = nullptr;
  SceneObject* animal = nullptr;

  static platform::ar::SimulatedDevice NoAr() {
    platform::ar::SimulatedDevice d;
    d.availability = platform::ar::DeviceAvailability::Unsupported;
    return d;
  }

  explicit Encounter(Animal a) : device(NoAr()) {
    content::GameSession::Options options;
    // The hook runs before the first scene, so the recorder hears sounds from the very start and
    // the camera's screen points are in 540 by 960 pixels.
    options.beforeFirstScene = [this](engine::Runtime& r) {
      engine::AudioSystem::Of(r).SetOutput(audio);
      engine::Input::Of(r).SetScreenSize(540, 960);  // the desktop window's size, and quicker to draw
    };
    game = std::make_unique<content::GameSession>(options);
    auto& rt = game->runtime();
    rt.RunFor(0.1, kFrame);
    auto bag = std::make_shared<SharedData>();
    bag->Put(SharedDataKeys::ScannedAnimal, a);
    bag->Put(SharedDataKeys::QrScannedLocation, QrCodeLocation::Home);
    ScreenManager::Instance()->ShowScreen<SeeIn2dScreen>(SceneNames::ArScene, bag, false, false);
    // The wait ends early once the screen is active in the hierarchy, or after two seconds without
    // it. In that case the cast below can give null, the animal stays null too, and the tests stop
    // at their first assertion.
    rt.RunUntil(
        [] {
          auto* s = ScreenManager::Instance()->ActiveScreen();
          return s && dynamic_cast<SeeIn2dScreen*>(s) && s->object().activeInHierarchy();
        },
        2, kFrame);
    screen = dynamic_cast<SeeIn2dScreen*>(ScreenManager::Instance()->ActiveScreen());
    animal = screen ? content::Model(screen->placedItem()) : nullptr;
  }

  engine::Runtime& rt() { return game->runtime(); }

  // The tag search covers the whole runtime, so pieces that belong to other objects are filtered
  // out by ancestry. The animal is dereferenced here, so callers check it for null first.
  std::vector<SceneObject*> Pieces() const {
    std::vector<SceneObject*> out;
    for (auto* o : rt_().FindObjectsWithTag("rubbish"))
      if (IsUnder(*o, *animal)) out.push_back(o);
    return out;
  }

  engine::Vec2 ScreenPoint(const SceneObject& o) {
    Vec3 p = engine::Camera::main(rt())->WorldToScreenPoint(o.position());
    return {p.x, p.y};
  }

  // Two frames pass before this returns, so callers can check the tap's immediate effects straight
  // away; slower ones need more frames.
  void Tap(engine::Vec2 at) {
    engine::Input::Of(rt()).Tap(at);
    rt().Step(kFrame);
    rt().Step(kFrame);
  }

  bool TakeShown() { return screen->takeBtn->GetComponent<engine::anim::Animator>()->IsInState("Shown"); }

 private:
  engine::Runtime& rt_() const { return game->runtime(); }
  static bool IsUnder(const SceneObject& o, const SceneObject& root) {
    // The walk begins at the object itself, so the root counts as being under itself.
    for (const SceneObject* p = &o; p; p = p->parent())
      if (p == &root) return true;
    return false;
  }
};

// Pixels that change in a box around a screen point when the object goes:
// the part of it that is really drawn there.
int DrawnPixels(engine::Runtime& rt, const engine::Texture& with, SceneObject& o, engine::Vec2 at, int half) {
  // No frame is stepped between the two pictures, so nothing has moved and the object's absence is
  // the difference. It is switched on again before the count, which leaves the scene whole for the
  // next piece.
  o.SetActive(false);
  engine::Renderer::Of(rt).Render();
  const engine::Texture& without = engine::Renderer::Of(rt).ReadScreen();
  o.SetActive(true);
  int changed = 0;
  // The box is 2 * half + 1 pixels a side: a half of 15 gives 31 by 31, or 961 pixels. The caller
  // expects a point more than 20 pixels from the edges, which keeps such a box on the screen.
  for (int y = int(at.y) - half; y <= int(at.y) + half; ++y)
    for (int x = int(at.x) - half; x <= int(at.x) + half; ++x) {
      engine::Color a = with.GetPixel(x, y), b = without.GetPixel(x, y);
      // The three channel differences are summed, and a total of 0.1 or less is taken as no
      // change.
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.1f) ++changed;
    }
  return changed;
}

struct Case {
  Animal animal;
  std::size_t pieces;
};

const Case kCases[] = {
    {Animal::Anoplogaster, 3}, {Animal::YellowBoxfish, 3}, {Animal::Octopus, 18},
    {Animal::Crab, 1},         {Animal::Marlin, 4},        {Animal::Seahorse, 4},
};

TEST(TapRescueInTheGame, TheRubbishIsDrawnWhileTheBalloonIsOpenAndEveryPieceCanBeHit) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(ToString(c.animal));
    Encounter e(c.animal);
    ASSERT_NE(e.animal, nullptr);
    e.rt().RunFor(1.0, kFrame);  // the greeting's bubble is open
    auto pieces = e.Pieces();
    ASSERT_EQ(pieces.size(), c.pieces);
    engine::Renderer::Of(e.rt()).Render();
    // This is a copy, not a reference, because DrawnPixels renders and reads the screen again for
    // each piece, while every piece must be compared with this one full picture.
    const engine::Texture screen = engine::Renderer::Of(e.rt()).ReadScreen();
    for (SceneObject* p : pieces) {
      SCOPED_TRACE(p->name());
      auto at = e.ScreenPoint(*p);
      EXPECT_GT(at.x, 20);
      EXPECT_LT(at.x, float(screen.width() - 20));
      EXPECT_GT(at.y, 20);
      EXPECT_LT(at.y, float(screen.height()) * 0.85f) << "below the top bar";
      // At least a third of a 30-pixel box round its centre is its picture.
      EXPECT_GT(DrawnPixels(e.rt(), screen, *p, at, 15), 31 * 31 / 3);
      // And the finger's ray reaches it there, not something in front.
      auto hit = engine::Physics::RaycastFromScreen(e.rt(), at);
      // The hit is dereferenced on the next line, so a miss has to end the test here.
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->object, p);
    }
  }
}

TEST(TapRescueInTheGame, TappingEveryPieceAwayEndsInTheTakeButton) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(ToString(c.animal));
    Encounter e(c.animal);
    ASSERT_NE(e.animal, nullptr);
    e.rt().RunFor(0.5, kFrame);
    auto pieces = e.Pieces();
    ASSERT_EQ(pieces.size(), c.pieces);
    auto* animalAnimator = e.animal->GetComponent<engine::anim::Animator>();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      SCOPED_TRACE(pieces[i]->name());
      // The point is worked out just before each tap, since the frames run after the previous tap
      // may have moved the piece.
      e.Tap(e.ScreenPoint(*pieces[i]));
      // The collider must be off within the tap's two frames, while the piece itself is only
      // required to be gone at the end.
      EXPECT_FALSE(pieces[i]->GetComponent<engine::BoxCollider>()->enabled());
      if (c.animal == Animal::YellowBoxfish) {
        EXPECT_FALSE(pieces[i]->GetComponentInChildren<engine::ParticleEmitter>()->isEmitting()) << "its leak stopped";
      }
      // The pause after an earlier piece is 1.2 seconds, longer than the 0.7 allowed for the
      // rescue after the last one. A rescue set off too early would therefore show up here.
      if (i + 1 < pieces.size()) {
        e.rt().RunFor(1.2, kFrame);
        EXPECT_FALSE(e.TakeShown());
        EXPECT_FALSE(animalAnimator->IsInState("Rescued"));
      }
    }
    EXPECT_EQ(e.audio->Count("Tap"), int(c.pieces));
    // The ending is checked in two stages: the animal is rescued by 0.7 seconds after the last
    // tap, and a second later the pieces are gone and the button is shown.
    e.rt().RunFor(0.7, kFrame);
    EXPECT_TRUE(animalAnimator->IsInState("Rescued"));
    e.rt().RunFor(1.0, kFrame);
    for (SceneObject* p : pieces) EXPECT_FALSE(p->activeSelf()) << p->name() << " went";
    EXPECT_TRUE(e.TakeShown());
    EXPECT_FALSE(e.log.Contains("takeBTN is not set."));
    if (c.animal == Animal::Crab) {
      EXPECT_FALSE(e.animal->FindChild("TapHint")->activeSelf());
    }
  }
}

TEST(TapRescueInTheGame, TheFangtoothsRemovalsAreCountedInTheStore) {
  Encounter e(Animal::Anoplogaster);
  ASSERT_NE(e.animal, nullptr);
  e.rt().RunFor(0.5, kFrame);
  std::vector<int> stored;
  for (SceneObject* p : e.Pieces()) {
    e.Tap(e.ScreenPoint(*p));
    e.rt().RunFor(0.7, kFrame);
    // The default of -1 tells a value that was never stored from the 0 that the third removal
    // writes.
    stored.push_back(e.rt().prefs().GetInt("AnoplogasterRubbish", -1));
  }
  EXPECT_EQ(stored, (std::vector<int>{1, 2, 0})) << "full at the third, so it starts over";
  // The store reads 0 after the third removal, so the log line is what shows that the count did
  // reach three.
  EXPECT_EQ(e.log.Count("counter:  3"), 1);
}

TEST(TapRescueInTheGame, AnAnimalAlreadyCollectedHasNoRubbish) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(ToString(c.animal));
    // This test needs no encounter screen: the collected animal's template is instantiated
    // directly. The device is again declared before the game so that it outlives it.
    platform::ar::ScopedSimulatedDevice device(Encounter::NoAr());
    content::GameSession game({});
    auto* model = content::Model(game.runtime().Instantiate("IdleAnimals/" + ToString(c.animal)));
    ASSERT_NE(model, nullptr);
    // Finding the body first proves that the right kind of model was built; without it, the two
    // missing children below would prove little.
    EXPECT_NE(model->FindChild("Body"), nullptr) << "the picture is where the pieces would be";
    EXPECT_EQ(model->FindChild("Rubbish"), nullptr);
    EXPECT_EQ(model->FindChild("Spill"), nullptr);
  }
}

}  // namespace
