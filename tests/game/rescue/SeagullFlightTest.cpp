// The seagull flown from the keyboard, and the camera that follows it.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/rescue/CameraFollow.h"
#include "game/rescue/LookAt.h"
#include "game/rescue/Seagull.h"
#include "tests/game/rescue/RescueScene.h"

using namespace kelvorn;
using namespace rescue_test;
using engine::SceneObject;
using engine::Vec3;

namespace {

// Feeds keys to the seagull component and checks the animator bools, the log and the camera
// follower it leaves behind; two further tests run the follower and the look-at component alone.
// The gull's controller has no transitions, so a test picks the state, sets the bools, steps one
// frame and compares the full set. The names below are used both to build that controller and to
// read it back, so a bool changed by mistake is noticed too.
const char* const kBools[] = {"idle", "walk",     "walkleft", "walkright", "eat",    "takeoff",
                              "fly",  "flyleft",  "flyright", "glide",     "landing"};

// A gull whose controller has every bool and the states the component reads,
// with no transitions, so the state stays where the test puts it.
struct Gull {
  SceneObject* root = nullptr;
  engine::anim::Animator* animator = nullptr;
  Seagull* seagull = nullptr;
  SceneObject* camera = nullptr;
  CameraFollow* follow = nullptr;

  // Returns all the bools rather than a chosen few, which lets a test also prove that the
  // unmentioned ones stayed as they were.
  std::map<std::string, bool> Bools() const {
    std::map<std::string, bool> out;
    for (const char* b : kBools) out[b] = animator->GetBool(b);
    return out;
  }
};

// The camera and its follower are created along with the gull because the component needs
// MainCamera to switch following off and on. One frame is run before returning, so tests start
// after the component's first update.
Gull BuildGull(RescueScene& s) {
  Gull g;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("Seagull");
    g.root = &root;
    engine::anim::ControllerBuilder b;
    for (const char* name : kBools) b.Bool(name);
    b.State("walking").Default();
    for (const char* state : {"idle", "landing", "takeoff", "fly"}) b.State(state);
    g.animator = &root.AddComponent<engine::anim::Animator>();
    g.animator->controller = b.Build();
    g.camera = &r.CreateObject("FollowCamera");
    g.follow = &g.camera->AddComponent<CameraFollow>();
    g.follow->target = &root;
    g.seagull = &root.AddComponent<Seagull>();
    g.seagull->MainCamera = g.camera;
    return &root;
  });
  s.Steps(1);
  return g;
}

// Only Release is handled apart in the test loop. Press and Hold both send a key down, and the
// difference merely tells the reader which kind of input the row is about.
enum class Key { Press, Release, Hold };

TEST(Seagull, EachKeySetsItsParametersInTheOrderOfTheTable) {
  struct Case {
    const char* what;
    const char* state;                 // the gull's current state
    // Bools not listed are false, since the loop clears all of them first.
    std::map<std::string, bool> before;  // bools set before the frame
    std::vector<std::pair<const char*, Key>> keys;
    // Laid over the values in before. In the row where releasing E idles, before sets only eat;
    // afterwards idle and fly must be true, eat false, and the other eight still false.
    std::map<std::string, bool> after;  // the bools that must read so after it (others unchanged)
    bool flyLogged = false;
  } cases[] = {
      {"W walks", "walking", {{"idle", true}, {"landing", true}}, {{"w", Key::Press}},
       {{"walk", true}, {"idle", false}, {"landing", false}}},
      {"releasing W idles and sets fly", "walking", {{"walk", true}, {"walkleft", true}, {"flyright", true}},
       {{"w", Key::Release}},
       {{"idle", true}, {"walk", false}, {"walkleft", false}, {"fly", true}, {"flyright", false}}},
      {"releasing E does the same", "walking", {{"eat", true}}, {{"e", Key::Release}},
       {{"idle", true}, {"eat", false}, {"fly", true}}},
      {"without keys, idle clears landing and takeoff", "idle", {{"landing", true}, {"takeoff", true}}, {},
       {{"landing", false}, {"takeoff", false}}},
      {"without keys, walking keeps them", "walking", {{"landing", true}, {"takeoff", true}}, {},
       {{"landing", true}, {"takeoff", true}}},
      {"space held takes off", "idle", {{"idle", true}}, {{"space", Key::Hold}},
       {{"takeoff", true}, {"idle", false}, {"landing", false}}},
      {"space held while flying lands in the same frame", "fly", {{"fly", true}}, {{"space", Key::Hold}},
       {{"fly", false}, {"landing", true}, {"takeoff", false}, {"idle", false}}, true},
      {"F glides while held", "fly", {{"fly", true}, {"takeoff", true}}, {{"f", Key::Press}},
       {{"glide", true}, {"fly", false}, {"takeoff", false}}},
      {"releasing F flies again", "fly", {{"glide", true}}, {{"f", Key::Release}}, {{"fly", true}, {"glide", false}}},
      {"E eats", "walking", {{"idle", true}, {"fly", true}}, {{"e", Key::Press}},
       {{"idle", false}, {"eat", true}, {"fly", false}}},
      {"A turns left on foot and in the air", "walking", {{"walk", true}, {"walkright", true}, {"fly", true}},
       {{"a", Key::Press}},
       {{"walkleft", true}, {"walkright", false}, {"walk", false}, {"idle", false}, {"flyleft", true},
        {"flyright", false}, {"fly", false}}},
      {"D turns right", "walking", {{"walkleft", true}, {"flyleft", true}}, {{"d", Key::Press}},
       {{"walkright", true}, {"walkleft", false}, {"flyright", true}, {"flyleft", false}, {"fly", false}}},
      {"W pressed as E is released: the release wins for walk", "walking", {}, {{"w", Key::Press}, {"e", Key::Release}},
       {{"walk", false}, {"idle", true}, {"fly", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RescueScene s;
    Gull g = BuildGull(s);
    // Keys to be released go down a frame earlier.
    for (auto& [key, how] : c.keys)
      if (how == Key::Release) s.input().KeyDown(key);
    // Keys to be released are pressed in this frame, which already changes bools and may write to
    // the log. State, bools and log are therefore set up afterwards, so only the next frame is
    // judged.
    s.Steps(1);
    g.animator->Play(c.state);
    for (const char* b : kBools) g.animator->SetBool(b, false);
    for (auto& [name, value] : c.before) g.animator->SetBool(name, value);
    // Read back from the animator after the starting values are in place, so it holds all eleven
    // bools before the expected changes are written over them.
    auto expected = g.Bools();
    for (auto& [name, value] : c.after) expected[name] = value;
    s.log.Clear();
    // All key events of a row go into the same frame. With W down and E up together, the release
    // has the last word: walk ends false although W alone would set it.
    for (auto& [key, how] : c.keys) {
      if (how == Key::Release) s.input().KeyUp(key);
      else s.input().KeyDown(key);
    }
    s.Steps(1);
    EXPECT_EQ(g.animator->GetCurrentStateName(), c.state) << "no transitions here";
    EXPECT_EQ(g.Bools(), expected);
    EXPECT_EQ(s.log.Contains("fly is current"), c.flyLogged);
  }
}

TEST(Seagull, TheDownArrowHoldsTheCameraStillWhileItIsDown) {
  RescueScene s;
  Gull g = BuildGull(s);
  s.input().KeyDown("down");
  s.Steps(1);
  EXPECT_FALSE(g.follow->enabled());
  // No new key event is sent in these five frames, so the follower stays off because the key is
  // held, not because it is pressed again.
  s.Steps(5);
  EXPECT_FALSE(g.follow->enabled()) << "held";
  s.input().KeyUp("down");
  s.Steps(1);
  EXPECT_TRUE(g.follow->enabled());
}

TEST(CameraFollow, MovesTheShareOfTheWayThatTheFrameGivesAndArrivesWhenItIsOne) {
  struct Case {
    const char* what;
    float smoothSpeed;
    double frame;  // seconds
    float share;   // of the way to the wanted place, in one frame
  } cases[] = {
      {"a quarter second at rate 1", 1, 0.25, 0.25f},
      {"rate 2 doubles it", 2, 0.25, 0.5f},
      {"exactly one: there", 4, 0.25, 1},
      {"beyond one: clamped, there and no further", 10, 0.5, 1},
      {"rate 0 stays", 0, 0.5, 0},
      {"a negative rate stays", -3, 0.5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Runtime rt;
    SceneObject *target = nullptr, *camera = nullptr;
    rt.RegisterScene("S", [&](engine::Runtime& r, engine::Scene&) {
      target = &r.CreateObject("Gull");
      target->SetPosition({4, 2, 10});
      camera = &r.CreateObject("Camera");
      auto& follow = camera->AddComponent<CameraFollow>();
      follow.target = target;
      follow.offset = {0, 1, -6};
      follow.smoothSpeed = c.smoothSpeed;
    });
    rt.LoadScene("S");
    // A single step, so the result depends on one frame's share: rate times frame time, held
    // between 0 and 1. Rate 10 over 0.5 s gives 5 and is cut to 1, while rate -3 gives -1.5 and is
    // raised to 0.
    rt.Step(c.frame);
    const Vec3 wanted{4, 3, 4};
    const Vec3 got = camera->position();
    // The wanted place is the target (4, 2, 10) plus the offset (0, 1, -6). The camera starts at
    // the origin, so its new position is simply that place times the share: a quarter gives (1,
    // 0.75, 1).
    const Vec3 expected = wanted * c.share;
    EXPECT_NEAR(got.x, expected.x, 1e-4);
    EXPECT_NEAR(got.y, expected.y, 1e-4);
    EXPECT_NEAR(got.z, expected.z, 1e-4);
    if (c.share > 0) {
      // And it faces the gull.
      const Vec3 toGull = (target->position() - got).Normalized();
      // The direction is taken from where the camera ended up, so turning must come after moving.
      // Aiming from the old place would miss in the quarter row: the dot product would be about
      // 0.997.
      EXPECT_GT(engine::Dot(camera->forward(), toGull), 0.9999f);
    }
  }
}

TEST(LookAt, KeepsItsObjectTurnedTowardsAMovingTarget) {
  engine::Runtime rt;
  SceneObject *target = nullptr, *looker = nullptr;
  rt.RegisterScene("S", [&](engine::Runtime& r, engine::Scene&) {
    target = &r.CreateObject("Target");
    looker = &r.CreateObject("Looker");
    looker->SetPosition({1, 0, 0});
    looker->AddComponent<LookAt>().target = target;
  });
  rt.LoadScene("S");
  // From the looker at (1, 0, 0) these lie straight ahead, to the left on the same level, and
  // above and behind. The last forces a turn around instead of a tilt over the top.
  for (Vec3 at : {Vec3{1, 0, 5}, Vec3{-4, 0, 0}, Vec3{1, 3, -2}}) {
    target->SetPosition(at);
    rt.Step(1.0 / 60);
    EXPECT_GT(engine::Dot(looker->forward(), (at - looker->position()).Normalized()), 0.9999f);
    // For the target above and behind, a proper turn leaves up.y at about 0.55. Tipping over
    // backwards would face the target as well but make it negative.
    EXPECT_GE(looker->up().y, 0) << "world up kept up";
  }
}

}  // namespace
