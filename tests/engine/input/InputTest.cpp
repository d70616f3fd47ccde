/*
 * Feeds touches, keys and text to a runtime's input and checks what each frame shows of them. Fed
 * events wait until Step takes a snapshot, and the queries read that snapshot, so the order is
 * feed, Step, then query. A press and its release that arrive between two frames are spread over
 * two snapshots, so that a short tap is not lost. Several tests run a table of frames in which
 * each row builds on the state left by the rows before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

// "id:Phase" for every listed touch, oldest first.
std::string Phases(const Input& in) {
  // Entries are joined by a space, and no touches gives an empty string, which the tables use to
  // say that everything is gone.
  std::string out;
  for (const auto& t : in.touches()) {
    if (!out.empty()) out += " ";
    out += std::to_string(t.fingerId) + ":" + ToString(t.phase);
  }
  return out;
}

}  // namespace

TEST(Input, TouchPhasesOverFrames) {
  Runtime rt;
  auto& in = Input::Of(rt);
  struct Frame {
    // Called just before the frame's Step; an empty function means a frame without new input.
    std::function<void()> feed;
    std::string phases;
    Vec2 delta;  // of finger 0 when listed
    const char* why;
  };
  // The rows are one continuous story and cannot be reordered. A delta is measured from the
  // finger's place in the previous frame: last seen at (130, 90), finger 0 lifts at (140, 95),
  // which gives (10, 5).
  std::vector<Frame> frames = {
      {[&] { in.TouchDown(0, {100, 100}); }, "0:Began", {0, 0}, "first frame of a touch"},
      {[] {}, "0:Stationary", {0, 0}, "no movement"},
      {[&] { in.TouchMove(0, {130, 90}); }, "0:Moved", {30, -10}, "position changed"},
      {[&] { in.TouchMove(0, {130, 90}); }, "0:Stationary", {0, 0}, "a move to the same place is no move"},
      {[&] { in.TouchDown(1, {500, 500}); }, "0:Stationary 1:Began", {0, 0}, "oldest first"},
      {[&] { in.TouchUp(0, {140, 95}); }, "0:Ended 1:Stationary", {10, 5}, "ended, with its last step"},
      {[] {}, "1:Stationary", {0, 0}, "ended lasts exactly one frame"},
      {[&] { in.TouchCancel(1); }, "1:Canceled", {0, 0}, "cancelled for one frame"},
      {[] {}, "", {0, 0}, "gone"},
  };
  for (auto& f : frames) {
    f.feed();
    rt.Step(1.0 / 60);
    EXPECT_EQ(Phases(in), f.phases) << f.why;
    // GetTouch takes a place in the list, not a finger id. Once finger 0 has gone, place 0 belongs
    // to finger 1, for which the table holds no delta.
    if (in.touchCount() > 0 && in.GetTouch(0).fingerId == 0) {
      EXPECT_EQ(in.GetTouch(0).deltaPosition, f.delta) << f.why;
    }
  }
}

TEST(Input, EverythingInAFrameSeesTheSameSnapshotAndLateFeedsWaitForTheNextFrame) {
  Runtime rt;
  auto& in = Input::Of(rt);
  struct Probe : Component {
    Input* in = nullptr;
    std::vector<int> counts;
    void Update() override {
      // Counted before feeding, so the entry shows what the snapshot held when this Update began.
      counts.push_back(in->touchCount());
      in->TouchDown(7, {1, 1});  // fed mid-frame: not seen before the next snapshot
    }
  };
  auto& probe = rt.CreateObject("probe").AddComponent<Probe>();
  probe.in = &in;
  rt.Step(0.1);  // Start
  rt.Step(0.1);
  // The counts are 0 and then 1: the first Update feeds the touch, and the snapshot of the second
  // Step lists it.
  EXPECT_EQ(probe.counts.front(), 0);
  EXPECT_EQ(in.touchCount(), 1) << "the down fed in the first Update is seen one frame later";
  EXPECT_EQ(probe.counts.back(), 1);
}

TEST(Input, ADownAndUpBetweenTwoFramesIsSeenAsBeganThenEnded) {
  Runtime rt;
  auto& in = Input::Of(rt);
  in.TouchDown(0, {10, 10});
  in.TouchMove(0, {20, 10});
  in.TouchUp(0, {30, 10});
  rt.Step(0.1);
  ASSERT_EQ(Phases(in), "0:Began");
  // The frame stops at the down and shows its own position; the move and the up fed with it are
  // held back.
  EXPECT_EQ(in.GetTouch(0).position, (Vec2{10, 10}));
  rt.Step(0.1);
  ASSERT_EQ(Phases(in), "0:Ended");
  EXPECT_EQ(in.GetTouch(0).position, (Vec2{30, 10}));
  // Measured from the place shown at Began: 30 - 10 = 20. The move to (20, 10) in between gets no
  // frame of its own.
  EXPECT_EQ(in.GetTouch(0).deltaPosition, (Vec2{20, 0}));
  rt.Step(0.1);
  EXPECT_EQ(in.touchCount(), 0);

  // One call feeds both the down and the up, yet the tap still takes two frames to play out.
  in.Tap({5, 5}, 3);
  rt.Step(0.1);
  EXPECT_EQ(Phases(in), "3:Began");
  rt.Step(0.1);
  EXPECT_EQ(Phases(in), "3:Ended");
}

TEST(Input, MultiTouchOffListsOnlyTheFirstFingerAndIgnoresLateFingersForTheirWholeLife) {
  Runtime rt;
  auto& in = Input::Of(rt);
  in.multiTouchEnabled = false;
  in.TouchDown(0, {10, 10});
  in.TouchDown(1, {20, 20});
  rt.Step(0.1);
  EXPECT_EQ(Phases(in), "0:Began");
  in.TouchUp(0, {10, 10});
  // Finger 1 is still down and moving after finger 0 has lifted. Whether a finger is ignored is
  // settled when it goes down, so it does not take over the free place.
  in.TouchMove(1, {25, 25});
  rt.Step(0.1);
  EXPECT_EQ(Phases(in), "0:Ended");
  rt.Step(0.1);
  EXPECT_EQ(Phases(in), "") << "finger 1 went down while 0 was held: it never appears";
  in.TouchUp(1, {25, 25});
  // The up before this ended the ignored contact and takes no frame, so the new contact shows
  // Began in the very next one.
  in.TouchDown(1, {30, 30});
  rt.Step(0.1);
  EXPECT_EQ(Phases(in), "1:Began") << "once lifted, the finger counts again";

  in.multiTouchEnabled = true;
  in.TouchDown(2, {40, 40});
  rt.Step(0.1);
  EXPECT_EQ(Phases(in), "1:Stationary 2:Began");
  // Two touches are listed, so the valid places are 0 and 1; that a finger with id 2 exists does
  // not matter.
  EXPECT_THROW(in.GetTouch(2), std::out_of_range);
}

TEST(Input, MultiTouchOffAFingerLandingAsTheListedOneLiftsBeginsInTheNextFrame) {
  Runtime rt;
  auto& in = Input::Of(rt);
  in.multiTouchEnabled = false;
  in.TouchDown(0, {10, 10});
  rt.Step(0.1);
  in.TouchUp(0, {10, 10});
  in.TouchDown(1, {20, 20});  // a quick second tap, all before the next frame
  in.TouchUp(1, {20, 20});
  in.TouchDown(2, {30, 30});  // went down while 1 was down: ignored
  // One touch is listed per frame, so the queue plays out in turn: finger 1 begins in the second
  // frame and ends in the third, although it was lifted before the first Step.
  const char* frames[] = {"0:Ended", "1:Began", "1:Ended", ""};
  for (const char* expected : frames) {
    rt.Step(0.1);
    EXPECT_EQ(Phases(in), expected);
  }
}

TEST(Input, KeysDownHeldAndUp) {
  Runtime rt;
  auto& in = Input::Of(rt);
  struct Frame {
    std::function<void()> feed;
    // Down and up mark the change and last one frame; held is the state between them and is
    // already false in the frame where up is true.
    bool down, held, up;
    const char* why;
  };
  std::vector<Frame> frames = {
      {[&] { in.KeyDown("Escape"); }, true, true, false, "pressed this frame; names ignore case"},
      {[&] { in.KeyDown("escape"); }, false, true, false, "key repeat while held is no new press"},
      {[&] { in.KeyUp("escape"); }, false, false, true, "released this frame"},
      {[] {}, false, false, false, "released lasts one frame"},
      {[&] { in.KeyDown("escape"); in.KeyUp("escape"); }, true, true, false, "a quick press: down first"},
      {[] {}, false, false, true, "then up in the next frame"},
  };
  for (auto& f : frames) {
    f.feed();
    rt.Step(0.1);
    EXPECT_EQ(in.GetKeyDown("escape"), f.down) << f.why;
    EXPECT_EQ(in.GetKey("ESCAPE"), f.held) << f.why;
    EXPECT_EQ(in.GetKeyUp("escape"), f.up) << f.why;
    // A key that is never pressed shows that the state is kept per key.
    EXPECT_FALSE(in.GetKey("space")) << f.why;
  }
}

TEST(Input, OnePerRuntimeWithAScreenSize) {
  // On the heap so that the test can end this runtime halfway through.
  auto rt = std::make_unique<Runtime>();
  auto& in = Input::Of(*rt);
  EXPECT_EQ(&Input::Current(), &in);
  EXPECT_EQ(in.screenSize(), (Vec2{1080, 1920}));
  // A zero height is raised to 1, while the width is taken as given.
  in.SetScreenSize(540, 0);
  EXPECT_EQ(in.screenSize(), (Vec2{540, 1}));
  in.TouchDown(0, {1, 1});
  rt->Step(0.1);
  rt.reset();
  Runtime fresh;  // may reuse the address: must not inherit the old state
  // The old runtime held a touch and a width of 540; the new one must start with no touch and the
  // default 1080.
  EXPECT_EQ(Input::Of(fresh).touchCount(), 0);
  EXPECT_EQ(Input::Of(fresh).screenWidth(), 1080);
}

TEST(Input, TypedTextLastsOneFrame) {
  Runtime rt;
  auto& in = Input::Of(rt);
  in.TypeText("Zo");
  // Pieces fed before the same frame are joined in order. This letter takes two bytes in UTF-8 and
  // must come through whole.
  in.TypeText("ś");
  rt.Step(0.1);
  EXPECT_EQ(in.inputString(), "Zoś");
  rt.Step(0.1);
  EXPECT_EQ(in.inputString(), "");
}
