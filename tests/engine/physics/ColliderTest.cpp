/*
 * Casts rays at two colliders and checks which one is reported, then runs a particle emitter and
 * counts its particles. Rays start from the camera through a screen point or are given directly,
 * and the result is empty when nothing is hit. Both targets lie on the camera's line of sight, so
 * whatever takes the near one out of the ray shows up as a hit on the far one.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ParticleEmitter.h"

using namespace engine;

namespace {

// A main camera at the origin looking along +z, and colliders in front of it.
struct PhysicsScene : ::testing::Test {
  Runtime rt;
  // Both objects belong to the runtime; the pointers hold as long as no test destroys them.
  SceneObject* near = nullptr;
  SceneObject* far = nullptr;
  void SetUp() override {
    auto& cam = rt.CreateObject("Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>();
    near = &rt.CreateObject("Near");
    near->SetPosition({0, 0, 5});
    near->AddComponent<BoxCollider>();
    far = &rt.CreateObject("Far");
    far->SetPosition({0, 0, 10});
    // With radius 2 the sphere still covers a ray 1.8 to the side, which the rotated-box test
    // relies on.
    far->AddComponent<SphereCollider>().radius = 2;
  }
  // Turns a miss into a word, so that hits and misses share one comparison.
  std::string HitName(Vec2 screen) {
    auto hit = Physics::RaycastFromScreen(rt, screen);
    return hit ? hit->object->name() : "nothing";
  }
  Vec2 Centre() { return {Camera::main(rt)->pixelWidth() / 2.0f, Camera::main(rt)->pixelHeight() / 2.0f}; }
};

}  // namespace

TEST_F(PhysicsScene, NearestHitAndWhatTheRayPassesThrough) {
  struct Case {
    const char* what;
    std::function<void(PhysicsScene&)> setUp;
    const char* expected;
  };
  std::vector<Case> cases = {
      {"nearest of two", [](PhysicsScene&) {}, "Near"},
      {"disabled collider is skipped", [](PhysicsScene& s) { s.near->GetComponent<BoxCollider>()->SetEnabled(false); }, "Far"},
      {"inactive object is skipped", [](PhysicsScene& s) { s.near->SetActive(false); }, "Far"},
      {"ignore-ray-cast layer is skipped", [](PhysicsScene& s) { s.near->SetLayer(Layers::IgnoreRaycast); }, "Far"},
      {"both gone: nothing", [](PhysicsScene& s) {
         s.near->SetActive(false);
         s.far->SetActive(false);
       }, "nothing"},
      {"current pose counts", [](PhysicsScene& s) { s.near->SetPosition({30, 0, 5}); }, "Far"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases share one scene, so whatever a case may change is put back first. A case that changes
    // something else needs its own reset here.
    near->SetActive(true);
    far->SetActive(true);
    near->SetLayer(Layers::Default);
    near->SetPosition({0, 0, 5});
    near->GetComponent<BoxCollider>()->SetEnabled(true);
    c.setUp(*this);
    // No frame runs between the change and the cast, so the cast must use the state as it stands
    // now.
    EXPECT_EQ(HitName(Centre()), c.expected);
  }
}

TEST_F(PhysicsScene, RotatedAndScaledBoxesHitWhereTheyAre) {
  near->SetLocalScale({4, 1, 1});
  // The length of 4 now lies along y: the box spans -2 to 2 in y and -0.5 to 0.5 in x. A ray at y
  // = 1.8 hits it, while one at x = 1.8 passes and reaches the sphere.
  near->SetEulerAngles({0, 0, 90});  // now tall and thin
  auto hit = Physics::Raycast(rt, Ray{{0, 1.8f, 0}, {0, 0, 1}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, near);
  // The box is 1 deep around z = 5, so its front face lies at 5 - 0.5 = 4.5. That is also why a
  // ray of length 4 finds nothing.
  EXPECT_NEAR(hit->distance, 4.5f, 1e-4);
  auto beside = Physics::Raycast(rt, Ray{{1.8f, 0, 0}, {0, 0, 1}});
  ASSERT_TRUE(beside);
  EXPECT_EQ(beside->object, far) << "the turned box is thin in x now";
  EXPECT_FALSE(Physics::Raycast(rt, Ray{{0, 0, 0}, {0, 0, 1}}, 4.0f)) << "beyond the length";
}

TEST(ParticleEmitter, EmitsAtItsRateAndStops) {
  Runtime rt;
  auto& o = rt.CreateObject("Bubbles");
  auto& e = o.AddComponent<ParticleEmitter>();
  e.rateOverTime = 20;
  // Far longer than the 1.5 seconds simulated, so no particle dies and the count equals the number
  // emitted: about 20 after one second.
  e.lifetime = 10;
  rt.RunFor(1.0, 0.05);
  EXPECT_NEAR(static_cast<double>(e.particles().size()), 20, 2);
  EXPECT_TRUE(e.isEmitting());
  e.Stop();
  auto before = e.particles().size();
  rt.RunFor(0.5, 0.05);
  // Stop ends the emission but leaves the living particles alone.
  EXPECT_EQ(e.particles().size(), before);
  EXPECT_FALSE(e.isEmitting());
}
