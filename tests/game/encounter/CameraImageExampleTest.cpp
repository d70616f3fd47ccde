// The camera colour sampler on the simulated AR camera: nothing sampled
// before the session tracks, then the centre of the half-size, upright
// image; its texture released when it goes inactive.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Camera.h"
#include "game/encounter/Blurscript.h"
#include "game/encounter/CameraImageExample.h"
#include "platform/ar/ARCameraManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/ARSessionOrigin.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/ar/XRCpuImage.h"

using namespace platform::ar;
using engine::Color;

namespace {

// Length of the single frame the blur test steps by hand; the waits for tracking go through
// RunUntil instead.
constexpr double kFrame = 1.0 / 60;
// Both sides are even, so the half-size image is exactly 32 × 18 and each of its pixels covers a
// whole 2 × 2 raw block. Width and height differ, so swapping them would show up in the size
// checks.
constexpr int kCamW = 64, kCamH = 36;

// The camera size has to stay equal to kCamW and kCamH, because BlockMean uses kCamW as its row
// stride and the test sizes its raw buffer from both.
SimulatedDevice SmallCamera() {
  SimulatedDevice d;
  d.checkFrames = 1;
  d.initializeFrames = 1;
  d.cameraWidth = kCamW;
  d.cameraHeight = kCamH;
  return d;
}

// The mean of a 2 × 2 block of the raw image (top row first) whose top-left is (x, y).
Color BlockMean(const std::vector<std::uint8_t>& rgba, int x, int y) {
  // No bounds check: x + 1 must be below kCamW and y + 1 below kCamH, so the last usable row is
  // kCamH - 2.
  float sum[4] = {};
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx)
      for (int ch = 0; ch < 4; ++ch) sum[ch] += rgba[((y + dy) * kCamW + x + dx) * 4 + ch];
  // Four bytes of at most 255 add up to at most 1020, so this one division both averages and
  // scales to 0..1: four bytes of 51 give 204 / 1020 = 0.2.
  return {sum[0] / 1020, sum[1] / 1020, sum[2] / 1020, sum[3] / 1020};
}

// A step of an 8-bit channel is about 0.004, so the 0.01 tolerance forgives a rounding difference
// of two steps.
bool Near(Color a, Color b) {
  return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f && std::abs(a.b - b.b) < 0.01f &&
         std::abs(a.a - b.a) < 0.01f;
}

// The device is declared before the runtime, so it is in place when the runtime starts and
// outlives it. The two pointers belong to the runtime's objects and are filled by the scene
// builder during SetUp.
struct Sampler : ::testing::Test {
  ScopedSimulatedDevice device{SmallCamera()};
  engine::Runtime rt;
  ARCameraManager* manager = nullptr;
  kelvorn::CameraImageExample* sampler = nullptr;

  void SetUp() override {
    rt.RegisterScene("AR", [&](engine::Runtime& r, engine::Scene&) {
      r.CreateObject("AR Session").AddComponent<ARSession>();
      auto& o = r.CreateObject("AR Session Origin");
      auto& origin = o.AddComponent<ARSessionOrigin>();
      auto& c = r.CreateObject("AR Camera", &o);
      c.SetTag(engine::Camera::kMainCameraTag);
      origin.camera = &c.AddComponent<engine::Camera>();
      manager = &c.AddComponent<ARCameraManager>();
      manager->showBackground = false;
      sampler = &r.CreateObject("Animal").AddComponent<kelvorn::CameraImageExample>();
    });
    rt.LoadScene("AR");
  }
};

}  // namespace

TEST_F(Sampler, NothingBeforeTrackingThenTheCentreOfTheUprightHalfSizeImage) {
  sampler->GetPixelColor();
  EXPECT_EQ(sampler->c, (Color{0, 0, 0, 0})) << "a colour came from no camera frame";
  EXPECT_FALSE(sampler->texture());

  ASSERT_TRUE(rt.RunUntil([&] { return ARSession::state() == ARSessionState::SessionTracking; }, 2.0));
  XRCpuImage image;
  // The test reads the full-size image itself, and no frame runs between this and the sampler's
  // own call, so both see the same camera frame.
  ASSERT_TRUE(manager->TryAcquireLatestCpuImage(image));
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(kCamW) * kCamH * 4);
  image.Convert({{0, 0, kCamW, kCamH}, {kCamW, kCamH}}, raw.data(), raw.size());
  image.Dispose();

  // Capturing starts only after the first, fruitless call, so the colour line checked below must
  // come from the second one.
  engine::LogCapture log;
  sampler->GetPixelColor();
  const auto& tex = sampler->texture();
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), kCamW / 2);
  EXPECT_EQ(tex->height(), kCamH / 2);
  // Texture (16, 9) is half-size row 17 - 9 = 8 from the top: raw rows 16-17, columns 32-33.
  EXPECT_TRUE(Near(sampler->c, BlockMean(raw, 32, 16))) << kelvorn::ColorText(sampler->c);
  EXPECT_EQ(sampler->c.a, 1);
  // Upright: the texture's top row is the image's top.
  EXPECT_TRUE(Near(tex->GetPixel(0, kCamH / 2 - 1), BlockMean(raw, 0, 0)));
  // Row 0 of the texture is its bottom, so it averages the last two raw rows, 34 and 35.
  EXPECT_TRUE(Near(tex->GetPixel(0, 0), BlockMean(raw, 0, kCamH - 2)));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "color = " + kelvorn::ColorText(sampler->c)));

  sampler->object().SetActive(false);
  EXPECT_FALSE(sampler->texture()) << "the texture outlived the sampler's active time";
}

TEST_F(Sampler, TheProximityBlurTintsWithWhatTheCameraSees) {
  ASSERT_TRUE(rt.RunUntil([&] { return ARSession::state() == ARSessionState::SessionTracking; }, 2.0));
  auto& blur = sampler->object().AddComponent<kelvorn::Blurscript>();
  blur.e = sampler;
  engine::SceneObject& camera = manager->object();
  // The animal a little over a metre in front of the phone: inside the tint zone.
  sampler->object().SetPosition(camera.position() + camera.forward() * 1.05f);
  rt.Step(kFrame);
  // Measured after the step, since the simulated phone may have moved. The tint works on the
  // distance less half a metre: at 1.05 m d is 0.55, and with a minDistToColor of 0.7 the alpha is
  // 1 - 0.55 / 0.7, about 0.21.
  const float d = (camera.position() - sampler->object().position()).Length() - 0.5f;
  ASSERT_LT(d, blur.minDistToColor) << "the phone moved away";
  ASSERT_TRUE(sampler->texture()) << "entering the zone did not sample the camera";
  EXPECT_GT(sampler->c.a, 0) << "no colour came from the camera";
  // The blur takes only red, green and blue from the sample; its alpha comes from the distance.
  EXPECT_EQ(blur.color.r, sampler->c.r);
  EXPECT_EQ(blur.color.g, sampler->c.g);
  EXPECT_EQ(blur.color.b, sampler->c.b);
  EXPECT_NEAR(blur.color.a, 1 - d / blur.minDistToColor, 1e-4f);
}

TEST(ColorText, ThreeDecimalsForEachChannel) {
  EXPECT_EQ(kelvorn::ColorText({0.5f, 0.25f, 0, 1}), "RGBA(0.500, 0.250, 0.000, 1.000)");
}
