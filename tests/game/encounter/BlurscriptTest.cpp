// The proximity blur, walked as a table of camera distances from the
// animal's origin: the blur plane and its strength, the tint's alpha, the
// too-close warning, the buzzes and the camera colour samples after each
// step. Each row's frame runs with the camera at that distance.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/encounter/Blurscript.h"
#include "platform/os/Vibration.h"

using namespace kelvorn;
using engine::Color;
using engine::Runtime;
using engine::SceneObject;

namespace {

// Each sample sees the next colour of a list, so a new sample shows.
class ListSampler : public CameraColorSampler {
 public:
  std::vector<Color> seen{{0.2f, 0.4f, 0.6f, 1}, {0.9f, 0.1f, 0.1f, 1}};
  int samples = 0;
  void GetPixelColor() override { c = seen[std::size_t(samples++) % seen.size()]; }
};

struct Walk {
  std::shared_ptr<platform::os::RecordingVibration> motor = std::make_shared<platform::os::RecordingVibration>();
  platform::os::ScopedVibrator scopedMotor{motor};
  Runtime rt;
  SceneObject* camera = nullptr;
  SceneObject* blurPlane = nullptr;
  SceneObject* warning = nullptr;
  engine::ui::Image* fade = nullptr;
  Blurscript* blur = nullptr;
  ListSampler* sampler = nullptr;
  std::shared_ptr<engine::Material> material = std::make_shared<engine::Material>("Blur");

  Walk() {
    engine::Screen::SetSize(90, 160);
    camera = &rt.CreateObject("AR Camera");
    camera->SetTag(engine::Camera::kMainCameraTag);
    camera->AddComponent<engine::Camera>();
    sampler = &camera->AddComponent<ListSampler>();
    blurPlane = &rt.CreateObject("BlurPlane", camera);
    blurPlane->SetTag("blur");
    auto& canvas = rt.CreateObject("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    auto& fadeObject = rt.CreateObject("FADEIMAGE", &canvas);
    auto& r = fadeObject.AddComponent<engine::ui::RectTransform>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    fade = &fadeObject.AddComponent<engine::ui::Image>();
    fade->color = Color::Clear();
    auto& popup = rt.CreateObject("TooClosePopup", &canvas);
    popup.AddComponent<engine::ui::RectTransform>();
    warning = &rt.CreateObject("Warning", &popup);
    warning->AddComponent<engine::ui::RectTransform>();
    warning->AddComponent<engine::ui::Text>().text = "Too close!";
    warning->SetActive(false);

    // The animal, at the origin; the scene lookups find the rest.
    auto& animal = rt.CreateObject("Whale");
    blur = &animal.AddComponent<Blurscript>();
    blur->blurMaterial = material;
    blur->e = sampler;
    At(3);
  }
  void At(float metres) {
    camera->SetPosition({0, 0, -metres});
    rt.Step(1.0 / 60);
  }
  float strength() const { return material->GetFloat(Blurscript::BlurStrengthProperty); }
};

struct Row {
  float metres;
  bool blurOn;
  float strength;
  float alpha;     // of the tint
  bool warning;    // the too-close child shown
  int buzzes;      // so far
  int samples;     // so far
  const char* shows;
};

TEST(ProximityBlur, WalkingTowardsTheAnimalAndAway) {
  const Row walk[] = {
      // Before any blur the plane stays as the scene left it (active, to be
      // found by its tag), at strength 0.
      {2.0f, true, 0, 0, false, 0, 0, "far: no strength, no tint"},
      {1.36f, true, 0, 0, false, 0, 0, "just outside the blur zone"},
      {1.34f, true, 0.008f, 0, false, 0, 0, "blur on inside 1.35 m, at the clamp; no tint, no buzz"},
      {1.3f, true, 0.008f, 0, false, 0, 0, "closer, still no tint"},
      {1.19f, true, 0.008f, 0.0143f, true, 1, 1, "inside 1.2 m: one buzz, the warning, a sample, tint near 0"},
      {0.85f, true, 0.008f, 0.5f, true, 1, 1, "tint half opaque; no new sample or buzz while inside"},
      {0.5f, true, 0.008f, 1, true, 1, 1, "fully opaque at half a metre"},
      {1.5f, false, 0, 0, false, 1, 1, "away: blur, tint and warning all cleared"},
      {1.0f, true, 0.008f, 0.2857f, true, 2, 2, "in again: a new sample and a new buzz"},
  };
  Walk w;
  for (const Row& row : walk) {
    SCOPED_TRACE(row.shows);
    w.At(row.metres);
    EXPECT_EQ(w.blurPlane->activeSelf(), row.blurOn);
    EXPECT_NEAR(w.strength(), row.strength, 1e-6f);
    EXPECT_NEAR(w.fade->color.a, row.alpha, 1e-3f);
    EXPECT_EQ(w.warning->activeSelf(), row.warning);
    EXPECT_EQ(w.motor->buzzes(), row.buzzes);
    EXPECT_EQ(w.sampler->samples, row.samples);
  }
  // The tint is the second sample's colour, only its alpha follows the distance.
  EXPECT_EQ(w.fade->color.r, 0.9f);
  EXPECT_EQ(w.fade->color.g, 0.1f);
}

TEST(ProximityBlur, TheTintCoversTheScreenInTheCameraColour) {
  Walk w;
  w.At(0.5f);
  const engine::Texture& screen = engine::Renderer::Of(w.rt).ReadScreen();
  const Color centre = screen.GetPixel(45, 80);
  EXPECT_NEAR(centre.r, 0.2f, 0.01f);
  EXPECT_NEAR(centre.g, 0.4f, 0.01f);
  EXPECT_NEAR(centre.b, 0.6f, 0.01f);
  w.At(3);
  const Color clear = engine::Renderer::Of(w.rt).ReadScreen().GetPixel(45, 80);
  EXPECT_GT(std::abs(clear.r - 0.2f) + std::abs(clear.g - 0.4f) + std::abs(clear.b - 0.6f), 0.1f)
      << "far away the tint is gone";
}

TEST(ProximityBlur, BlurOffAndDisablingOnlyHoldUntilTheNextFrameInTheZone) {
  Walk w;
  w.At(1.3f);
  w.blur->BlurOff();
  EXPECT_FALSE(w.blurPlane->activeSelf());
  EXPECT_EQ(w.strength(), 0);
  w.At(1.3f);
  EXPECT_TRUE(w.blurPlane->activeSelf()) << "the next frame in the zone switches it on again";
  EXPECT_NEAR(w.strength(), 0.008f, 1e-6f);

  w.blur->SetEnabled(false);
  EXPECT_EQ(w.strength(), 0) << "an inactive blur has no strength";
  EXPECT_TRUE(w.blurPlane->activeSelf()) << "but the plane stays as it was";
}

TEST(ProximityBlur, NoColourEverSampledTintsInBlack) {
  Walk w;
  w.sampler->seen = {};  // never reached: a failed sample keeps c
  w.blur->e = nullptr;
  w.At(0.5f);
  EXPECT_EQ(w.fade->color, (Color{0, 0, 0, 1}));
  EXPECT_EQ(w.motor->buzzes(), 1);
}

}  // namespace
