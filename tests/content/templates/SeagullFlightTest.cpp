// The seagull flown from the keyboard in the 2D encounter: the camera that
// follows it never shows the backdrop's edge, and the gull is still seen to
// take off and come down again.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/templates/AnimalTemplates.h"
#include "content/Game.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/QuadRenderer.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "platform/ar/SimulatedDevice.h"

using namespace kelvorn;
using engine::Runtime;
using engine::SceneObject;
using engine::Vec3;

namespace {

// A frame lasts a sixtieth of a second, so a one-second step of the flight is checked in about
// sixty places.
constexpr double kFrame = 1.0 / 60;
constexpr int kWidth = 540, kHeight = 960;

// The bounds start inside out, so the first point added sets all four. A span with no points keeps
// x0 greater than x1.
struct Span {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  void Add(Vec3 p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
};

// A quad's corners as the main camera projects them.
Span OnScreen(const engine::QuadRenderer& quad) {
  // The main camera is looked up at each call, so a span holds for the camera's pose after the
  // latest frame. Spans taken at different frames can differ even for an object that stood still.
  const auto* camera = engine::Camera::main();
  Span s;
  // Corners lie half a size either side of the object's origin: a 4 by 2 quad gives x of -2 and 2,
  // y of -1 and 1. Taking the extremes of all four keeps the box right when the object is turned
  // or mirrored.
  for (float sx : {-0.5f, 0.5f})
    for (float sy : {-0.5f, 0.5f})
      s.Add(camera->WorldToScreenPoint(quad.object().TransformPoint({sx * quad.size.x, sy * quad.size.y, 0})));
  return s;
}

struct Step {
  const char* key;
  bool down;
  double thenWait;  // seconds
};

TEST(SeagullFlight, TheFollowingCameraKeepsTheBackdropOnTheWholeScreen) {
  platform::ar::SimulatedDevice phone;
  phone.availability = platform::ar::DeviceAvailability::Unsupported;
  phone.checkFrames = 1;
  platform::ar::ScopedSimulatedDevice device{phone};
  content::GameSession::Options options;
  options.beforeFirstScene = [](Runtime& r) { engine::Input::Of(r).SetScreenSize(kWidth, kHeight); };
  content::GameSession game(options);
  Runtime& rt = game.runtime();
  rt.RunFor(0.1, kFrame);

  auto bag = std::make_shared<SharedData>();
  bag->Put(SharedDataKeys::ScannedAnimal, Animal::Seagull);
  bag->Put(SharedDataKeys::QrScannedLocation, QrCodeLocation::Home);
  ScreenManager::Instance()->ShowScreen<SeeIn2dScreen>(SceneNames::ArScene, bag, false, false);
  SeeIn2dScreen* screen = nullptr;
  // The screen is not expected at once after ShowScreen. The cast gives null while another kind of
  // screen is active, so the loop goes on for at most 64 frames, a little over a second.
  for (int i = 0; i < 64 && !screen; ++i) {
    rt.Step(kFrame);
    screen = dynamic_cast<SeeIn2dScreen*>(ScreenManager::Instance()->ActiveScreen());
  }
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->placedItem(), nullptr);
  rt.RunFor(1.5, kFrame);  // past the greeting
  SceneObject* backdrop = rt.Find("Backdrop");
  SceneObject* model = content::Model(screen->placedItem());
  ASSERT_NE(model, nullptr);
  SceneObject* body = model->FindChild("Body");
  ASSERT_NE(backdrop, nullptr);
  ASSERT_NE(body, nullptr);
  const auto& backdropQuad = *backdrop->GetComponent<engine::QuadRenderer>();
  const auto& gull = *body->GetComponent<engine::QuadRenderer>();
  // Screen y grows upwards, so y0 is the gull's lower edge. Its height at rest is the base for
  // both later height checks.
  const float restY = OnScreen(gull).y0;

  // Walk, turn right, take off, fly right, glide, land, walk left: every
  // move that carries the gull away from its place.
  auto& input = engine::Input::Of(rt);
  const std::vector<Step> flight = {
      {"w", true, 0.8},  {"w", false, 0.2}, {"d", true, 0.5},     {"d", false, 0.2},
      {"space", true, 0.3}, {"space", false, 1.2}, {"d", true, 1.0}, {"d", false, 0.2},
      {"f", true, 1.5},  {"f", false, 0.5}, {"space", true, 0.3}, {"space", false, 1.5},
      {"a", true, 0.8},  {"a", false, 1.0},
  };
  float highest = restY;
  int frame = 0, uncovered = 0;
  for (const Step& step : flight) {
    SCOPED_TRACE(std::string(step.key) + (step.down ? " down" : " up"));
    // Each key is released before the next one goes down, so the moves are never combined.
    if (step.down) input.KeyDown(step.key);
    else input.KeyUp(step.key);
    for (double t = 0; t < step.thenWait; t += kFrame, ++frame) {
      rt.Step(kFrame);
      const Span b = OnScreen(backdropQuad);
      // An edge lying exactly on the screen's border still counts as covered.
      if (b.x0 > 0 || b.y0 > 0 || b.x1 < kWidth || b.y1 < kHeight) {
        // Only the first bare frame is reported in detail; the later ones are just counted for the
        // total below.
        if (uncovered++ == 0)
          ADD_FAILURE() << "frame " << frame << ": the backdrop spans [" << b.x0 << ".." << b.x1 << "] x [" << b.y0
                        << ".." << b.y1 << "], the screen " << kWidth << " x " << kHeight;
      }
      highest = std::max(highest, OnScreen(gull).y0);
    }
  }
  EXPECT_EQ(uncovered, 0) << "frames with the backdrop's edge on the screen";
  // That is 76.8 pixels of the 960; the landing below may miss the starting height by 28.8.
  EXPECT_GT(highest - restY, 0.08f * kHeight) << "the gull is seen to rise as it flies";
  EXPECT_NEAR(OnScreen(gull).y0, restY, 0.03f * kHeight) << "and to come down again";
}

}  // namespace
