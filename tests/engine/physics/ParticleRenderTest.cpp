/*
 * Runs an emitter in front of a camera, renders into a small texture and judges the picture by two
 * pixels, one in the centre and one near a corner. A second picture is taken once the emitter has
 * stopped and its particles have expired.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/physics/Camera.h"
#include "engine/physics/ParticleEmitter.h"
#include "engine/render/Renderer.h"

using namespace engine;

TEST(ParticleRender, LiveParticlesAreDrawnInFrontOfTheCameraAndStoppedOnesFadeAway) {
  Runtime rt;
  auto& cam = rt.CreateObject("Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<Camera>().clearColor = Color::Black();
  auto& source = rt.CreateObject("Bubbles");
  source.SetPosition({0, 0, 3});
  auto& e = source.AddComponent<ParticleEmitter>();
  e.color = Color::White();
  e.size = 0.4f;
  e.startSpeed = 0;  // they stay where they are born
  e.lifetime = 1;
  rt.RunFor(0.3, 0.05);
  ASSERT_FALSE(e.particles().empty());

  Texture frame(64, 64);
  Renderer::Render(rt, frame);
  EXPECT_GT(frame.GetPixel(32, 32).r, 0.5f) << "a particle sits in the middle of the view";
  EXPECT_LT(frame.GetPixel(2, 2).r, 0.05f) << "the rest is the clear colour";

  e.Stop();
  // 1.2 seconds exceed the lifetime of 1, so even a particle born just before Stop is gone.
  rt.RunFor(1.2, 0.05);
  EXPECT_TRUE(e.particles().empty());
  Renderer::Render(rt, frame);
  EXPECT_LT(frame.GetPixel(32, 32).r, 0.05f);
}
