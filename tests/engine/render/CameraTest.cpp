/*
 * Checks how a camera is chosen as the main one and how it maps between world, viewport and screen
 * points. Each test starts from an empty scene and a 1080 × 1920 screen, places its own cameras
 * through the fixture, and compares results with values worked out by hand or with the inverse
 * mapping.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/physics/Camera.h"
#include "engine/render/Screen.h"

using namespace engine;

namespace {

struct CameraFixture : ::testing::Test {
  Runtime rt;
  void SetUp() override {
    Screen::SetSize(1080, 1920);
    rt.RegisterScene("Empty", [](Runtime&, Scene&) {});
    rt.LoadScene("Empty");
  }
  Camera& MakeCamera(const char* name, const char* tag = Camera::kMainCameraTag) {
    auto& o = rt.CreateObject(name);
    o.SetTag(tag);
    return o.AddComponent<Camera>();
  }
};

// Compares each component on its own, so one tolerance covers pixels in x and y and world units in
// z.
void ExpectNear(Vec3 a, Vec3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST_F(CameraFixture, MainIsTheFirstActiveEnabledTaggedCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  MakeCamera("Untagged", "Untagged");
  EXPECT_EQ(Camera::main(), nullptr);
  Camera& first = MakeCamera("First");
  Camera& second = MakeCamera("Second");
  EXPECT_EQ(Camera::main(), &first);
  first.SetEnabled(false);
  EXPECT_EQ(Camera::main(), &second);
  // Enabled again before its object goes inactive, so that the inactive object alone must make
  // main() pass over it.
  first.SetEnabled(true);
  first.object().SetActive(false);
  EXPECT_EQ(Camera::main(), &second);
  second.object().SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraFixture, ProjectsLeftHandedWithYUpAndTheFieldOfViewVertical) {
  Camera& cam = MakeCamera("Cam");
  cam.fieldOfView = 90;  // tan(45°) = 1: at depth d the view spans ±d vertically
  // The view spans ±d · aspect sideways. For the lower left quarter, -2.5 · aspect of 5 · aspect
  // is -0.5, and (-0.5 + 1) / 2 · 1080 = 270.
  const float aspect = 1080.0f / 1920.0f;
  struct Case {
    const char* what;
    Vec3 world, screen;
  } cases[] = {
      {"straight ahead: centre", {0, 0, 5}, {540, 960, 5}},
      {"top edge of the view", {0, 5, 5}, {540, 1920, 5}},
      {"right edge (x right)", {5 * aspect, 0, 5}, {1080, 960, 5}},
      {"lower left quarter", {-2.5f * aspect, -2.5f, 5}, {270, 480, 5}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectNear(cam.WorldToScreenPoint(c.world), c.screen, 0.05f);
  }
  EXPECT_LT(cam.WorldToScreenPoint({0, 0, -5}).z, 0);  // behind the camera
  ExpectNear(cam.ViewportToScreenPoint({0.25f, 0.75f, 3}), {270, 1440, 3}, 1e-3f);
  ExpectNear(cam.WorldToViewportPoint({0, 5, 5}), {0.5f, 1, 5}, 1e-4f);
}

TEST_F(CameraFixture, ScreenPointsAndRaysRoundTripForAPlacedCamera) {
  Camera& cam = MakeCamera("Cam");
  cam.object().SetPosition({1, 2, -5});
  cam.object().SetEulerAngles({20, 35, 10});
  cam.fieldOfView = 60;
  cam.nearClipPlane = 0.3f;

  const Ray centre = cam.ScreenPointToRay({540, 960});
  ExpectNear(centre.direction, cam.object().forward(), 1e-4f);
  ExpectNear(centre.origin, cam.object().position() + cam.object().forward() * 0.3f, 1e-4f);

  const Vec2 points[] = {{0, 0}, {1080, 1920}, {100, 1800}, {777, 333}, {540, 960}};
  for (Vec2 px : points) {
    SCOPED_TRACE(::testing::Message() << px.x << "," << px.y);
    const Ray ray = cam.ScreenPointToRay(px);
    EXPECT_NEAR(ray.direction.Length(), 1, 1e-5f);
    for (float distance : {0.0f, 1.0f, 7.5f, 200.0f}) {
      const Vec3 s = cam.WorldToScreenPoint(ray.GetPoint(distance));
      EXPECT_NEAR(s.x, px.x, 0.05f);
      EXPECT_NEAR(s.y, px.y, 0.05f);
      // Rays start on the near plane, so at distance 0 the depth is about 0.3; the bound leaves
      // room for rounding.
      EXPECT_GT(s.z, 0.29f);
    }
    // Here z is depth along the camera's forward axis, not distance along the ray, so 12 must come
    // back unchanged even for corner pixels.
    const Vec3 world = cam.ScreenToWorldPoint({px.x, px.y, 12});
    ExpectNear(cam.WorldToScreenPoint(world), {px.x, px.y, 12}, 0.05f);
  }
}

TEST_F(CameraFixture, PixelSizeComesFromTheTargetTextureOrTheScreen) {
  Camera& cam = MakeCamera("Cam");
  EXPECT_EQ(cam.pixelWidth(), 1080);
  EXPECT_EQ(cam.pixelHeight(), 1920);
  Screen::SetSize(540, 960);
  EXPECT_EQ(cam.pixelWidth(), 540);
  ExpectNear(cam.WorldToScreenPoint({0, 0, 4}), {270, 480, 4}, 0.05f);
  // The target's 200 × 100 now overrides the screen: the aspect becomes 2 and a point straight
  // ahead lands at (100, 50).
  cam.targetTexture = std::make_shared<Texture>(200, 100);
  EXPECT_EQ(cam.pixelWidth(), 200);
  EXPECT_FLOAT_EQ(cam.aspect(), 2);
  ExpectNear(cam.WorldToScreenPoint({0, 0, 4}), {100, 50, 4}, 0.05f);
  Screen::SetSize(1080, 1920);
}
