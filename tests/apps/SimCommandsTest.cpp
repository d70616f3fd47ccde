// The simulator's finger commands on world objects: what a rescue script
// relies on is what the components see through the input snapshot, frame
// by frame, at the place where the object is drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "apps/common/SimRunner.h"
#include "content/Game.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Collider.h"

using kelvorn::apps::SimOptions;
using kelvorn::apps::SimRunner;

namespace {

// Writes down the first touch of every frame.
class TouchLog : public engine::Component {
 public:
  struct Seen {
    engine::TouchPhase phase;
    engine::Vec2 position;
  };
  std::vector<Seen> seen;
  std::vector<std::string> keys;  // "down:space", "held:space", "up:space"

 protected:
  void Update() override {
    auto& input = engine::Input::Of(runtime());
    if (input.touchCount() > 0) seen.push_back({input.GetTouch(0).phase, input.GetTouch(0).position});
    for (const char* k : {"space", "down"}) {
      if (input.GetKeyDown(k)) keys.push_back(std::string("down:") + k);
      if (input.GetKey(k)) keys.push_back(std::string("held:") + k);
      if (input.GetKeyUp(k)) keys.push_back(std::string("up:") + k);
    }
  }
};

struct Sim {
  SimRunner runner{SimOptions{}};
  std::ostringstream out;
  TouchLog* log = nullptr;
  engine::Camera* camera = nullptr;

  // Its own camera and a box 10 units ahead of it, whose collider centre is
  // shifted so that it differs from the object's origin on the screen.
  Sim() {
    auto& rt = runner.game().runtime();
    auto& cam = rt.CreateObject("TestCamera");
    cam.SetTag(engine::Camera::kMainCameraTag);
    cam.SetPosition({0, 0, -10});
    rt.DontDestroyOnLoad(&cam);
    auto& box = rt.CreateObject("Box", &cam);
    box.SetLocalPosition({0, 0, 10});
    box.AddComponent<engine::BoxCollider>().center = {1, 0.5f, 0};
    log = &cam.AddComponent<TouchLog>();
    camera = &cam.AddComponent<engine::Camera>();
  }
  bool OursIsTheMainCamera() { return engine::Camera::main(runner.game().runtime()) == camera; }
  int Play(const std::string& script) {
    std::istringstream in(script);
    return runner.Run(in, "test", out);
  }
  engine::Vec2 BoxCentre() const {
    engine::Vec3 p = camera->WorldToScreenPoint({1, 0.5f, 0});
    return {p.x, p.y};
  }
  int Count(engine::TouchPhase phase) const {
    int n = 0;
    for (auto& s : log->seen) n += s.phase == phase;
    return n;
  }
};

float Distance(engine::Vec2 a, engine::Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(SimCommands, TapObjectTouchesTheCollidersCentreOnce) {
  Sim s;
  ASSERT_TRUE(s.OursIsTheMainCamera());
  ASSERT_EQ(s.Play("tap-object Box\n"), 0) << s.out.str();
  ASSERT_FALSE(s.log->seen.empty());
  EXPECT_EQ(s.log->seen.front().phase, engine::TouchPhase::Began);
  EXPECT_LT(Distance(s.log->seen.front().position, s.BoxCentre()), 0.5f);
  EXPECT_EQ(s.Count(engine::TouchPhase::Began), 1);
  EXPECT_EQ(s.Count(engine::TouchPhase::Moved), 0);
  EXPECT_EQ(s.log->seen.back().phase, engine::TouchPhase::Ended);
}

TEST(SimCommands, HoldMovesOverTheObjectEveryFrameUnlessStill) {
  struct Case {
    const char* script;
    int movedFrames;  // at 60 frames a second
  } cases[] = {
      {"hold Box\n", 60},             // a second by default
      {"hold Box 0.5\n", 30},
      {"hold Box 0.5 still\n", 0},    // resting: a finger that never moves
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.script);
    Sim s;
    ASSERT_EQ(s.Play(c.script), 0) << s.out.str();
    EXPECT_EQ(s.Count(engine::TouchPhase::Began), 1);
    EXPECT_EQ(s.Count(engine::TouchPhase::Moved), c.movedFrames);
    EXPECT_EQ(s.Count(engine::TouchPhase::Ended), 1);
    for (auto& seen : s.log->seen) EXPECT_LT(Distance(seen.position, s.BoxCentre()), 4.5f);
  }
}

TEST(SimCommands, SwipeGoesStraightByItsLengthInItsDirection) {
  struct Case {
    const char* script;
    engine::Vec2 from, to;
    int movedFrames;
  } cases[] = {
      {"swipe right 300\n", {540, 960}, {840, 960}, 18},  // 0.3 s from the centre
      {"swipe left 200 0.5\n", {540, 960}, {340, 960}, 30},
      {"swipe up 100 0 10 20\n", {10, 20}, {10, 120}, 1},  // no time: one jump
      {"swipe down 50 0.1 500 500\n", {500, 500}, {500, 450}, 6},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.script);
    Sim s;
    ASSERT_EQ(s.Play(c.script), 0) << s.out.str();
    ASSERT_GE(s.log->seen.size(), 2u);
    EXPECT_EQ(s.log->seen.front().phase, engine::TouchPhase::Began);
    EXPECT_LT(Distance(s.log->seen.front().position, c.from), 0.01f);
    EXPECT_EQ(s.log->seen.back().phase, engine::TouchPhase::Ended);
    EXPECT_LT(Distance(s.log->seen.back().position, c.to), 0.01f);
    EXPECT_EQ(s.Count(engine::TouchPhase::Moved), c.movedFrames);
  }
}

TEST(SimCommands, KeyHeldForSecondsIsDownOnceHeldThenUpOnce) {
  Sim s;
  ASSERT_EQ(s.Play("key space 0.5\n"), 0) << s.out.str();
  int held = 0, down = 0, up = 0;
  for (auto& k : s.log->keys) {
    held += k == "held:space";
    down += k == "down:space";
    up += k == "up:space";
  }
  EXPECT_EQ(down, 1);
  EXPECT_EQ(up, 1);
  EXPECT_EQ(held, 31);  // the frame it went down and half a second after
}

TEST(SimCommands, ObjectsThatCannotBeTouchedAreScriptErrors) {
  struct Case {
    const char* setup;  // what is done to the box first
    const char* script;
    const char* message;
  } cases[] = {
      {"", "tap-object Nothing\n", "no active world object 'Nothing'"},
      {"hide", "hold Box\n", "no active world object 'Box'"},
      {"behind", "tap-object Box\n", "'Box' is behind the camera"},
      {"aside", "drag-across Box\n", "'Box' is off the screen"},
      {"", "swipe sideways 100\n", "swipe direction must be right, left, up or down"},
      {"", "swipe right 100 0.3 5\n", "both from-x and from-y"},
      {"", "hold Box 1 lightly\n", "hold takes 'still'"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.script);
    Sim s;
    auto* box = s.runner.game().runtime().Find("Box");
    ASSERT_NE(box, nullptr);
    std::string setup = c.setup;
    if (setup == "hide") box->SetActive(false);
    if (setup == "behind") box->SetLocalPosition({0, 0, -5});
    if (setup == "aside") box->SetLocalPosition({40, 0, 10});
    EXPECT_EQ(s.Play(c.script), 2);
    EXPECT_NE(s.out.str().find(c.message), std::string::npos) << s.out.str();
    EXPECT_TRUE(s.log->seen.empty());
  }
}

// The language choice shows "English" and "Polski" and nothing with "Take".
TEST(SimCommands, ExpectNoTextPassesOnlyWhenNoVisibleTextContainsIt) {
  struct Case {
    const char* script;
    int exit;
    const char* output;
  } cases[] = {
      {"wait 3.2\nexpect-no-text Take\n", 0, "all lines passed"},
      {"wait 3.2\nexpect-no-text Engl\n", 1, "FAILED: visible text containing 'Engl'"},
      {"wait 3.2\nexpect-no-text\n", 2, "usage: expect-no-text <text>"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.script);
    Sim s;
    EXPECT_EQ(s.Play(c.script), c.exit);
    EXPECT_NE(s.out.str().find(c.output), std::string::npos) << s.out.str();
  }
}

}  // namespace
