// The 2D encounter as a player sees it: the animal whole, with the guide's
// balloon open and the Take button shown, on a phone's 1080 × 1920 screen and
// in the desktop window's default 540 × 960. Rectangles are measured on
// screen (the animal's picture through the fixed camera, the UI after canvas
// scaling) over every frame of the moment, so the Take button's pop and the
// animal's bob count too; and the drawn frame is checked for any UI pixel
// over the animal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "content/templates/AnimalTemplates.h"
#include "content/Game.h"
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/encounter/WhaleBubbleController.h"
#include "game/rescue/TakeButtonActivation.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "platform/ar/SimulatedDevice.h"

using namespace kelvorn;
using engine::Rect;
using engine::Runtime;
using engine::SceneObject;
using engine::Vec3;

namespace {

// A power of two, so adding it up frame by frame stays exact in a double.
constexpr double kFrame = 1.0 / 64;

// A rectangle that grows to hold whatever is added. It starts inside out, so the first point sets
// both corners: after Add(3, 5) x0 and x1 are both 3, and the box no longer counts as empty.
struct Box {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  bool empty() const { return x1 < x0; }
  void Add(float x, float y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  void Add(const Rect& r) {
    Add(r.x, r.y);
    Add(r.x + r.width, r.y + r.height);
  }
  // b must not be empty: its corners would still be at plus and minus 1e9 and would stretch this
  // box that far.
  void Add(const Box& b) {
    Add(b.x0, b.y0);
    Add(b.x1, b.y1);
  }
  // Boxes that merely touch do not overlap: for 0..10 and 10..20 the test 10 < 10 fails. An empty
  // box overlaps nothing.
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  // Edges may coincide, so a box flush with the screen's border is inside. An empty box passes as
  // well, so check empty() first where that matters.
  bool Inside(const Box& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.x0 << ".." << b.x1 << "] x [" << b.y0 << ".." << b.y1 << "]";
}

Box OnScreen(const SceneObject& o) {
  Box b;
  b.Add(o.GetComponent<engine::ui::RectTransform>()->WorldRect());
  return b;
}

// The animal's picture quad as the main camera projects it.
Box OnScreen(const engine::QuadRenderer& quad) {
  const auto* camera = engine::Camera::main();
  Box b;
  // The four corners lie half the quad's size either side of its centre: a width of 2 gives -1 and
  // 1. TransformPoint applies the object's current place and scale, so the result holds for this
  // frame alone. A tilted picture gets the upright box around its corners.
  for (float sx : {-0.5f, 0.5f})
    for (float sy : {-0.5f, 0.5f}) {
      Vec3 p = camera->WorldToScreenPoint(quad.object().TransformPoint({sx * quad.size.x, sy * quad.size.y, 0}));
      b.Add(p.x, p.y);
    }
  return b;
}

platform::ar::SimulatedDevice PhoneWithoutAr() {
  platform::ar::SimulatedDevice d;
  d.availability = platform::ar::DeviceAvailability::Unsupported;
  d.checkFrames = 1;
  return d;
}

struct Size {
  int width, height;
};

struct LayoutCase {
  Animal animal;
  Size screen;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Without it a failure would show the raw bytes of the parameter.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << ToString(c.animal) << " at " << c.screen.width << "x" << c.screen.height;
}

class EncounterLayout : public ::testing::TestWithParam<LayoutCase> {};

// Opens the 2D encounter for one animal and screen size, brings on the moment when balloon, Take
// button and hopping animal are all there, and then checks it twice: by rectangles gathered over
// the frames, and by the pixels of the last frame.
TEST_P(EncounterLayout, TheAnimalIsWholeWithTheBalloonOpenAndTakeShown) {
  const LayoutCase& c = GetParam();
  // Declared before the session, so it is in place when the game starts and is removed after the
  // session has ended.
  platform::ar::ScopedSimulatedDevice device{PhoneWithoutAr()};
  content::GameSession::Options options;
  // The size is set ahead of the first scene, so that no scene is laid out for another one.
  // Capturing c by reference is fine, as it outlives the session.
  options.beforeFirstScene = [&](Runtime& r) { engine::Input::Of(r).SetScreenSize(c.screen.width, c.screen.height); };
  content::GameSession game(options);
  Runtime& rt = game.runtime();
  rt.RunFor(0.1, kFrame);

  auto bag = std::make_shared<SharedData>();
  bag->Put(SharedDataKeys::ScannedAnimal, c.animal);
  bag->Put(SharedDataKeys::QrScannedLocation, QrCodeLocation::Home);
  ScreenManager::Instance()->ShowScreen<SeeIn2dScreen>(SceneNames::ArScene, bag, false, false);
  SeeIn2dScreen* screen = nullptr;
  // Waits up to 64 frames, one second of game time, for the screen to become active. The cast
  // gives null while a different screen is active, and the assertion after the loop reports a wait
  // that ran out.
  for (int i = 0; i < 64 && !screen; ++i) {
    rt.Step(kFrame);
    screen = dynamic_cast<SeeIn2dScreen*>(ScreenManager::Instance()->ActiveScreen());
  }
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->placedItem(), nullptr);
  SceneObject& page = screen->object();
  SceneObject* model = content::Model(screen->placedItem());
  ASSERT_NE(model, nullptr);
  SceneObject* body = model->FindChild("Body");
  ASSERT_NE(body, nullptr);
  const auto* quad = body->GetComponent<engine::QuadRenderer>();
  ASSERT_NE(quad, nullptr);
  SceneObject* balloon = page.FindChild("GuideBubble/Balloon");
  SceneObject* whale = page.FindChild("GuideBubble/Whale");
  ASSERT_NE(balloon, nullptr);
  ASSERT_NE(whale, nullptr);
  SceneObject& take = screen->takeBtn->object();

  // The rescue is over, as an interaction ends it: Take revealed and the
  // animal's happy hop, while the balloon is still open.
  rt.RunFor(0.8, kFrame);
  model->GetComponent<TakeButtonActivation>()->ActivatingTakeButton();
  model->GetComponent<engine::anim::Animator>()->SetTrigger("play");
  Box animal, takeBox;
  // 77 frames, from t = 0 to 76/64 = 1.1875. The boxes are unions over all of them, so a later
  // overlap check compares the full reach of both movements, even where the two extremes fall in
  // different frames.
  for (double t = 0; t < 1.2; t += kFrame) {
    rt.Step(kFrame);
    animal.Add(OnScreen(*quad));
    // While hidden or at scale zero the button covers nothing, so those frames are left out.
    if (take.activeInHierarchy() && take.localScale().x > 0) takeBox.Add(OnScreen(take));
  }
  // About two seconds after the screen came up the balloon must still be open, or the checks below
  // would measure something the player no longer sees.
  ASSERT_TRUE(screen->whaleBubbleController->isChatShowing());
  ASSERT_TRUE(balloon->activeInHierarchy());
  ASSERT_NEAR(balloon->localScale().x, 1, 1e-3) << "the balloon has opened";
  ASSERT_NEAR(take.localScale().x, 1, 1e-3) << "Take has popped up";
  // An empty box would pass the Inside and Overlaps checks below without proving anything.
  ASSERT_FALSE(takeBox.empty());

  // Measured once, after the loop, since the assertion above has shown the balloon at its full
  // size.
  const Box balloonBox = OnScreen(*balloon), whaleBox = OnScreen(*whale);
  Box screenBox;
  // Two opposite corners are enough to span the whole screen.
  screenBox.Add(0, 0);
  screenBox.Add(float(c.screen.width), float(c.screen.height));
  SCOPED_TRACE(::testing::Message() << "animal " << animal << ", balloon " << balloonBox << ", Take " << takeBox
                                    << ", whale " << whaleBox);
  for (const Box* b : std::initializer_list<const Box*>{&animal, &balloonBox, &takeBox, &whaleBox}) EXPECT_TRUE(b->Inside(screenBox)) << *b;
  EXPECT_FALSE(animal.Overlaps(balloonBox)) << "the balloon covers the animal";
  EXPECT_FALSE(animal.Overlaps(takeBox)) << "Take covers the animal";
  EXPECT_FALSE(animal.Overlaps(whaleBox)) << "the guide whale covers the animal";
  EXPECT_FALSE(takeBox.Overlaps(balloonBox)) << "the balloon covers Take";
  EXPECT_FALSE(takeBox.Overlaps(whaleBox)) << "the guide whale covers Take";
  for (const char* bar : {"TopBar", "TimerText", "ScoreText"}) {
    SceneObject* o = page.FindChild(bar);
    ASSERT_NE(o, nullptr) << bar;
    EXPECT_FALSE(animal.Overlaps(OnScreen(*o))) << bar << " " << OnScreen(*o) << " covers the animal";
  }

  // What is drawn: over the animal's picture the frame is the world alone.
  engine::Texture full(c.screen.width, c.screen.height), world(c.screen.width, c.screen.height);
  // No step is taken between the two renders, so they show the same instant and can differ just by
  // what the interface adds.
  engine::Renderer::Render(rt, full);
  engine::Renderer::RenderCamera(rt, *engine::Camera::main(), world);
  // Measured afresh, because the box gathered over the loop also holds places the animal has
  // already left.
  const Box now = OnScreen(*quad);
  int covered = 0;
  // Rounded outwards to whole pixels and cut to the frame, so GetPixel is not asked for a point
  // outside it. A box from 99.3 to 200.2 covers pixels 99 to 200.
  for (int y = std::max(0, int(now.y0)); y < std::min(c.screen.height, int(std::ceil(now.y1))); ++y)
    for (int x = std::max(0, int(now.x0)); x < std::min(c.screen.width, int(std::ceil(now.x1))); ++x) {
      const auto a = full.GetPixel(x, y), b = world.GetPixel(x, y);
      // The differences of the three channels are added up, and a sum of up to 0.02 is let pass as
      // noise between the renders.
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.02f) ++covered;
    }
  EXPECT_EQ(covered, 0) << "pixels of the interface drawn over the animal " << now;
}

// Two sizes by six animals makes twelve cases, with all the animals at the larger size first.
std::vector<LayoutCase> Cases() {
  std::vector<LayoutCase> cases;
  for (Size s : {Size{1080, 1920}, Size{540, 960}})
    for (Animal a : {Animal::BlueWhale, Animal::ButterflyFish, Animal::GreenSeaTurtle, Animal::Dolphin,
                     Animal::Jellyfish, Animal::BlueWhaleWithMom})
      cases.push_back({a, s});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AnimalsAndScreens, EncounterLayout, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           // GoogleTest wants names that are unique and made of letters, digits
                           // and underscores. Animal and size together tell the cases apart, and
                           // the size ends the name, as in _540x960.
                           return ToString(info.param.animal) + "_" + std::to_string(info.param.screen.width) + "x" +
                                  std::to_string(info.param.screen.height);
                         });

}  // namespace
