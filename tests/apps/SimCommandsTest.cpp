// The simulator's finger commands on world objects: what a rescue script
// relies on is what the components see through the input snapshot, frame
// by frame, at the place where the object is drawn.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>


#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "apps/common/SimRunner.h"
#include "engine/prefs/TempFolder.h"
#include "support/ScopedEnvironment.h"
#include "content/Game.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Collider.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/ARSessionOrigin.h"
#include "platform/ar/SimulatedWorld.h"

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
  // Gets one entry per frame in which a finger is on the screen. A frame without a touch adds
  // nothing, so an empty list after a script means that no touch reached the components at all.
  std::vector<Seen> seen;
  // A frame can add two entries, since the frame in which a key goes down may count as held as
  // well.
  std::vector<std::string> keys;  // "down:space", "held:space", "up:space"

 protected:
  void Update() override {
    auto& input = engine::Input::Of(runtime());
    // Only touch 0 is recorded, so a second finger would go unnoticed here. The phase and position
    // are copied, because the input snapshot changes with the next frame.
    if (input.touchCount() > 0) seen.push_back({input.GetTouch(0).phase, input.GetTouch(0).position});
    for (const char* k : {"space", "down"}) {
      if (input.GetKeyDown(k)) keys.push_back(std::string("down:") + k);
      if (input.GetKey(k)) keys.push_back(std::string("held:") + k);
      if (input.GetKeyUp(k)) keys.push_back(std::string("up:") + k);
    }
  }
};

// Runs scripts against a whole game with a known scene in it. The runner owns the game, and log
// and camera point at components inside it, so they are good for as long as this struct lives.
// Each case builds a new Sim, which keeps touches and output of one case out of the next.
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
    // The main camera is looked up by this tag. Without it the commands would project through some
    // other camera and BoxCentre() would not match what they touch.
    cam.SetTag(engine::Camera::kMainCameraTag);
    cam.SetPosition({0, 0, -10});
    // The scripts run the real game, which may load scenes meanwhile. Surviving those loads keeps
    // log and camera valid until the assertions read them.
    rt.DontDestroyOnLoad(&cam);
    auto& box = rt.CreateObject("Box", &cam);
    // The box is a child of the camera at z -10, so local z 10 puts its origin at the world's
    // origin, straight ahead. With the collider centre at (1, 0.5, 0) its world centre is (1, 0.5,
    // 0) too, the point BoxCentre() projects.
    box.SetLocalPosition({0, 0, 10});
    box.AddComponent<engine::BoxCollider>().center = {1, 0.5f, 0};
    log = &cam.AddComponent<TouchLog>();
    camera = &cam.AddComponent<engine::Camera>();
  }
  // Compares addresses, as the game can bring a camera of its own. Tests that compare positions
  // with BoxCentre() assert this before they play anything.
  bool OursIsTheMainCamera() { return engine::Camera::main(runner.game().runtime()) == camera; }
  // Returns the runner's exit code: 0 when all lines passed, 1 when an expectation failed, 2 when
  // a line could not be carried out. The output is appended to out, and a second call continues in
  // the same game with the same log.
  int Play(const std::string& script) {
    std::istringstream in(script);
    return runner.Run(in, "test", out);
  }
  engine::Vec2 BoxCentre() const {
    // Projected at the time of the call, so it matches the logged touches as long as neither
    // camera nor box has moved since the script ran. The depth in z is dropped.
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
  // The box's origin is drawn at the middle of the screen and the collider's centre up and to the
  // right of it. Half a pixel of tolerance therefore tells a touch on the collider from one on the
  // origin.
  EXPECT_LT(Distance(s.log->seen.front().position, s.BoxCentre()), 0.5f);
  EXPECT_EQ(s.Count(engine::TouchPhase::Began), 1);
  EXPECT_EQ(s.Count(engine::TouchPhase::Moved), 0);
  EXPECT_EQ(s.log->seen.back().phase, engine::TouchPhase::Ended);
}

TEST(SimCommands, HoldMovesOverTheObjectEveryFrameUnlessStill) {
  struct Case {
    const char* script;
    // Seconds times 60, so 0.5 s gives 30. The frames in which the finger goes down and comes up
    // have phases of their own and are not counted here.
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
    // The finger has to change position to be reported as moved, yet must stay on the object.
    // Every logged frame, the first and last included, lies within 4.5 pixels of the centre.
    for (auto& seen : s.log->seen) EXPECT_LT(Distance(seen.position, s.BoxCentre()), 4.5f);
  }
}

TEST(SimCommands, SwipeGoesStraightByItsLengthInItsDirection) {
  struct Case {
    // Screen pixels with y growing upwards: swiping up 100 from (10, 20) ends at (10, 120).
    // Without a start point the swipe begins at (540, 960), the middle of the screen.
    const char* script;
    engine::Vec2 from, to;
    // The duration times 60: 0.3 s gives 18, 0.5 s gives 30 and 0.1 s gives 6. A duration of 0
    // still needs one moved frame to get to the end point.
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
    // A swipe has at least a began and an ended frame. With fewer entries front() and back() would
    // be the same touch, or there would be none to look at.
    ASSERT_GE(s.log->seen.size(), 2u);
    EXPECT_EQ(s.log->seen.front().phase, engine::TouchPhase::Began);
    EXPECT_LT(Distance(s.log->seen.front().position, c.from), 0.01f);
    EXPECT_EQ(s.log->seen.back().phase, engine::TouchPhase::Ended);
    // The lifting touch must report the end point itself, so steps that add up to slightly less
    // than the full length would show here.
    EXPECT_LT(Distance(s.log->seen.back().position, c.to), 0.01f);
    EXPECT_EQ(s.Count(engine::TouchPhase::Moved), c.movedFrames);
  }
}

TEST(SimCommands, KeyHeldForSecondsIsDownOnceHeldThenUpOnce) {
  Sim s;
  ASSERT_EQ(s.Play("key space 0.5\n"), 0) << s.out.str();
  int held = 0, down = 0, up = 0;
  // Entries are counted by their text, each comparison adding 0 or 1. At 60 frames a second, 0.5 s
  // is 30 frames, and the frame of the press makes 31; the frame of the release is not held any
  // more.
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
    // A word that the ifs below turn into a change of the box; an empty one leaves it as the
    // constructor made it.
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
    // Looked up while the box is still active, since hiding it is meant to make the script's own
    // lookup fail.
    auto* box = s.runner.game().runtime().Find("Box");
    ASSERT_NE(box, nullptr);
    std::string setup = c.setup;
    if (setup == "hide") box->SetActive(false);
    // The camera looks along +z, so a local z of -5 is behind it.
    if (setup == "behind") box->SetLocalPosition({0, 0, -5});
    // 40 units to the side at 10 ahead is about 76 degrees off the viewing axis: in front of the
    // camera, but outside the picture.
    if (setup == "aside") box->SetLocalPosition({40, 0, 10});
    EXPECT_EQ(s.Play(c.script), 2);
    EXPECT_NE(s.out.str().find(c.message), std::string::npos) << s.out.str();
    // A refused command must not leave half a gesture behind, so not even a began touch may have
    // reached the components.
    EXPECT_TRUE(s.log->seen.empty());
  }
}

// The language choice shows "English" and "Polski" and nothing with "Take".
TEST(SimCommands, ExpectNoTextPassesOnlyWhenNoVisibleTextContainsIt) {
  struct Case {
    const char* script;
    // Text that is found makes the expectation fail with 1, while a line without its argument is a
    // script error with 2. "Engl" is found inside "English", so a part of a word is enough.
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

// A folder with a photo, an empty file beside it, and a sub-folder whose name
// matches too: only the photo is a file with content.
TEST(SimCommands, ExpectFileFindsAFileWithContentByPatternAndVariable) {
  engine::testing::TempFolder folder("kelvorn-expect-file");
  // Creates the gallery folder on the way to the sub-folder, so the two files below can be written
  // into it.
  std::filesystem::create_directories(folder / "Kelvorn AR Galeria" / "Kelvorn AR_Capture_folder.jpg");
  { std::ofstream(folder / "Kelvorn AR Galeria" / "Kelvorn AR_Capture_2024-03-03_14-05-09.jpg") << "\xff\xd8\xff"; }
  { std::ofstream(folder / "Kelvorn AR Galeria" / "empty.jpg"); }
  kelvorn::testing::ScopedEnvironment env;
  // The second variable is removed explicitly, so that its case does not depend on the environment
  // the tests are started in.
  env.Set("KELVORN_TEST_PICTURES", folder.Path().string()).Unset("KELVORN_TEST_UNSET");
  struct Case {
    const char* script;
    // A missing folder or an empty file is a failed expectation, 1, because the file might have
    // been written. An unset variable, an unclosed brace or a wildcard in a folder name makes the
    // line itself unusable, 2.
    int exit;
    const char* output;
  } cases[] = {
      {"expect-file $KELVORN_TEST_PICTURES/Kelvorn AR Galeria/Kelvorn AR_Capture_*.jpg\n", 0,
       "Kelvorn AR_Capture_2024-03-03_14-05-09.jpg (3 bytes)"},
      {"expect-file ${KELVORN_TEST_PICTURES}/Kelvorn AR Galeria/Kelvorn AR_Capture_2024-03-03_14-05-0?.jpg\n", 0,
       "all lines passed"},
      {"expect-file $KELVORN_TEST_PICTURES/Kelvorn AR Galeria/empty.jpg\n", 1, "FAILED: no file with content"},
      {"expect-file $KELVORN_TEST_PICTURES/Kelvorn AR Galeria/*.png\n", 1, "FAILED: no file with content"},
      {"expect-file $KELVORN_TEST_PICTURES/nowhere/*.jpg\n", 1, "FAILED: no file with content"},
      {"expect-file $KELVORN_TEST_UNSET/*.jpg\n", 2, "the variable KELVORN_TEST_UNSET is not set"},
      {"expect-file $KELVORN_TEST_PICTURES/*/Kelvorn*.jpg\n", 2, "wildcards only in the file name"},
      {"expect-file ${KELVORN_TEST_PICTURES/x.jpg\n", 2, "not followed by a variable name"},
      {"expect-file\n", 2, "usage: expect-file"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.script);
    Sim s;
    EXPECT_EQ(s.Play(c.script), c.exit) << s.out.str();
    EXPECT_NE(s.out.str().find(c.output), std::string::npos) << s.out.str();
  }
}

}  // namespace

TEST(SimCommands, ArMoveTurnAndPoseWalkTheSimulatedPhone) {
  SimOptions options;
  options.arSimulated = true;
  SimRunner runner{options};
  std::ostringstream out;
  std::istringstream script(
      "ar-pose 1 1.4 2 90 20\n"
      "ar-move 0 0 1 0.2\n"    // forward is along the heading, level, whatever the tilt
      "ar-turn -90 -20 0\n"
      "ar-move 0.5 0.1 0\n"
      "ar-pose\n");
  ASSERT_EQ(runner.Run(script, "test", out), 0) << out.str();
  auto& world = platform::ar::SimulatedWorld::Of(runner.game().runtime());
  // The moves are given as right, up, forward. From (1, 1.4, 2) at heading 90, one forward leads
  // along +x to (2, 1.4, 2). The turn brings heading and tilt back to 0, and 0.5 right with 0.1 up
  // ends at (2.5, 1.5, 2). Had the tilt of 20 degrees counted, the first move would have gained
  // only 0.94 in x and changed the height by 0.34.
  const engine::Vec3 p = world.devicePose().position;
  EXPECT_NEAR(p.x, 2.5f, 1e-3f) << out.str();
  EXPECT_NEAR(p.y, 1.5f, 1e-3f);
  EXPECT_NEAR(p.z, 2, 1e-3f);
  EXPECT_NEAR(world.deviceYaw(), 0, 0.05f);
  EXPECT_NEAR(world.devicePitch(), 0, 0.05f);
  // Printed by the last line of the script, where ar-pose without arguments reports the pose
  // instead of setting it.
  EXPECT_NE(out.str().find("ar pose 2.50 1.50 2.00 turned"), std::string::npos) << out.str();

  struct Case {
    const char* script;
    const char* error;
  } bad[] = {
      {"ar-move 1 2\n", "usage: ar-move"},
      {"ar-move 1 2 x\n", "forward"},
      {"ar-pose 1 2 3\n", "usage: ar-pose"},
      {"ar-turn 10 0 1 9\n", "too many"},
      {"ar-tap-placement\n", "not tracking"},
  };
  for (const Case& c : bad) {
    // A new stream for each line, so that a message from an earlier case cannot satisfy a later
    // one. The runner is shared, as these lines are all refused.
    std::ostringstream o;
    std::istringstream in(c.script);
    EXPECT_EQ(runner.Run(in, "test", o), 2) << c.script;
    EXPECT_NE(o.str().find(c.error), std::string::npos) << c.script << o.str();
  }
}

TEST(SimCommands, ArCommandsNeedTheSimulatedPhone) {
  // Sim uses the default options, in which the simulated phone is off. The message has to name the
  // option that turns it on.
  Sim s;
  EXPECT_EQ(s.Play("ar-move 0 0 1\n"), 2);
  EXPECT_NE(s.out.str().find("--ar sim"), std::string::npos) << s.out.str();
}

TEST(SimCommands, ArTapAtTouchesWhereTheWorldPointIsDrawn) {
  Sim s;
  ASSERT_TRUE(s.OursIsTheMainCamera());
  // This is the world centre of the box's collider, which lets BoxCentre() serve as the expected
  // position.
  ASSERT_EQ(s.Play("ar-tap-at 1 0.5 0\n"), 0) << s.out.str();
  ASSERT_FALSE(s.log->seen.empty());
  EXPECT_EQ(s.log->seen.front().phase, engine::TouchPhase::Began);
  EXPECT_LT(Distance(s.log->seen.front().position, s.BoxCentre()), 0.5f);
  // The camera stands at z -10 and looks along +z, so z -20 is behind it and has no place on the
  // screen.
  EXPECT_EQ(s.Play("ar-tap-at 0 0 -20\n"), 2) << "behind the camera";
}

// A phone that tracks: its session, origin and camera live beside the game.
TEST(SimCommands, ArTapPlacementTapsTheFoundFloorUnderTheScreensCentre) {
  SimOptions options;
  options.arSimulated = true;
  SimRunner runner{options};
  auto& rt = runner.game().runtime();
  auto& phone = rt.CreateObject("TestPhone");
  rt.DontDestroyOnLoad(&phone);
  phone.AddComponent<platform::ar::ARSession>();
  auto& origin = phone.AddComponent<platform::ar::ARSessionOrigin>();
  phone.AddComponent<platform::ar::ARPlaneManager>();
  auto& eye = rt.CreateObject("TestEye", &phone);
  eye.SetTag(engine::Camera::kMainCameraTag);
  // The origin has to be told which camera is the phone's eye. It is also the one tagged as main,
  // so the tap and the expected centre below use the same picture.
  origin.camera = &eye.AddComponent<engine::Camera>();
  auto* log = &eye.AddComponent<TouchLog>();
  std::ostringstream out;
  std::istringstream early("ar-tap-placement\n");
  // Run before the phone has had time to find a floor. The same runner goes on with the longer
  // script afterwards, by which time waiting and walking have produced a plane.
  EXPECT_EQ(runner.Run(early, "test", out), 2) << "no plane found yet";
  std::istringstream script(
      "wait 0.5\n"
      "ar-move 0.4 0 0 0.5\n"
      "ar-pose\n"
      "ar-tap-placement\n");
  ASSERT_EQ(runner.Run(script, "test", out), 0) << out.str();
  // The count comes from the ar-pose line, which shows that the plane was there before the tap was
  // asked for.
  EXPECT_NE(out.str().find(", 1 planes,"), std::string::npos) << out.str();
  ASSERT_FALSE(log->seen.empty());
  EXPECT_EQ(log->seen.front().phase, engine::TouchPhase::Began);
  // Divided as floats, so that an odd width or height keeps its half pixel.
  const engine::Vec2 centre{origin.camera->pixelWidth() / 2.0f, origin.camera->pixelHeight() / 2.0f};
  EXPECT_LT(Distance(log->seen.front().position, centre), 1.0f);
}

TEST(SimCommands, TheWorldOptionStagesThePlaceAndItsCards) {
  struct Case {
    const char* world;
    platform::ar::SimulatedPlace place;
    bool cards;  // hung on the posts or the table
  } cases[] = {
      {"park", platform::ar::SimulatedPlace::Park, true},
      {"home", platform::ar::SimulatedPlace::Home, true},
      {"room", platform::ar::SimulatedPlace::Room, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.world);
    SimOptions options;
    options.arSimulated = true;
    options.world = c.world;
    SimRunner runner{options};
    auto& world = platform::ar::SimulatedWorld::Of(runner.game().runtime());
    EXPECT_EQ(world.place(), c.place);
    // Holds for every place. For the room it is the only check on the cards, as no minimum is
    // asked of it.
    EXPECT_EQ(world.cardCount(), static_cast<int>(world.CardSpots().size()));
    if (c.cards) {
      EXPECT_GE(world.cardCount(), 6);
    }
  }
  SimOptions bad;
  bad.arSimulated = true;
  bad.world = "sea";
  // The world is staged while the runner is constructed, so an unknown name is reported there,
  // before any script could run.
  EXPECT_THROW(SimRunner{bad}, std::invalid_argument);
}
