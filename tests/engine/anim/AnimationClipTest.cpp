// Clips on an object tree: keyed tracks and animation events.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace engine;
using namespace engine::anim;
using anim_test::AnimatorOf;
using anim_test::EventSink;
using anim_test::Frames;
using anim_test::MakeAnimated;

namespace {

// A 64th of a second is exact in binary, so 32 frames add up to exactly 0.5. The tests rely on
// this when they expect a key or an event on one particular frame.
constexpr double kFrame = 1.0 / 64;
using Journal = std::vector<std::string>;

// The controller has a single state, named "Play", which tests also use to restart the clip.
// Without looping, the clip holds at its end.
ControllerPtr OneState(ClipPtr clip, bool loop = false) {
  ControllerBuilder b;
  b.State("Play", std::move(clip)).Loop(loop);
  return b.Build();
}

// Root "Panel" with "Panel/Whale" (rect and graphic) and "Panel/Balloon/Text".
void PanelTree(Runtime& r, SceneObject& root) {
  auto& whale = r.CreateObject("Whale", &root);
  whale.AddComponent<ui::RectTransform>();
  whale.AddComponent<ui::Graphic>();
  // The balloon is given no Graphic, and the test for missing components depends on that.
  auto& balloon = r.CreateObject("Balloon", &root);
  r.CreateObject("Text", &balloon);
}

}  // namespace

/* ---- tracks ---- */

TEST(AnimationTracks, SampleEveryPropertyLinearlyAndActiveAsASteppedFlag) {
  auto clip = std::make_shared<AnimationClip>(1);
  // keys out of order on purpose: the clip sorts them
  clip->PositionTrack("", {{1, {4, 0, 0}}, {0, {0, 0, 0}}});
  // These keys start after time 0 and stop before the end. The first value holds before 0.25 s and
  // the last one after 0.75 s.
  clip->ScaleTrack("Balloon", {{0.25f, {0, 0, 0}}, {0.75f, {2, 2, 2}}});
  clip->AnchoredPositionTrack("Whale", {{0, {-100, 0}}, {0.5f, {0, 0}}, {1, {0, 50}}});
  clip->ColorTrack("Whale", {{0, Color::Clear()}, {0.5f, Color::White()}});
  clip->ActiveTrack("Balloon/Text", {{0, false}, {0.5f, true}, {0.75f, false}});

  Runtime rt;
  auto& root = MakeAnimated(rt, OneState(clip), "Panel", PanelTree);
  auto* whale = root.FindChild("Whale");
  auto* balloon = root.FindChild("Balloon");
  auto* text = root.FindChild("Balloon/Text");
  auto* rect = whale->GetComponent<ui::RectTransform>();
  auto* graphic = whale->GetComponent<ui::Graphic>();

  // Each row is the whole expected pose at one moment. At frame 40, or 0.625 s, x is 4 * 0.625 =
  // 2.5, the scale is 2 * (0.625 - 0.25) / 0.5 = 1.5, and the anchored y is 50 * (0.625 - 0.5) /
  // 0.5 = 12.5.
  struct Row {
    int frame;  // after this many frames of 1/64 s
    float x;
    float scale;
    Vec2 anchored;
    float alpha;
    bool textActive;
  };
  const Row rows[] = {
      {0, 0, 0, {-100, 0}, 0, false},       // entered: pose at time 0, before the first key of scale
      {8, 0.5f, 0, {-75, 0}, 0.25f, false}, // 0.125 s
      {16, 1, 0, {-50, 0}, 0.5f, false},    // 0.25 s: first scale key
      {32, 2, 1, {0, 0}, 1, true},          // 0.5 s: on a key, the flag flips
      {40, 2.5f, 1.5f, {0, 12.5f}, 1, true},  // 0.625 s; colour holds its last key
      {48, 3, 2, {0, 25}, 1, false},        // 0.75 s
      {64, 4, 2, {0, 50}, 1, false},        // end
      {80, 4, 2, {0, 50}, 1, false},        // a held clip keeps its last pose
  };
  int done = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.frame);
    // Rows give frames counted from the start, so only the difference is stepped. The first row
    // steps none, which shows that the pose is already applied when the tree wakes, before any
    // frame runs.
    Frames(rt, row.frame - done, kFrame);
    done = row.frame;
    EXPECT_FLOAT_EQ(root.localPosition().x, row.x);
    EXPECT_FLOAT_EQ(balloon->localScale().y, row.scale);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, row.anchored.x);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, row.anchored.y);
    EXPECT_FLOAT_EQ(graphic->color.a, row.alpha);
    // Red follows alpha because the colour goes from clear to white, which takes both from 0 to 1
    // together.
    EXPECT_FLOAT_EQ(graphic->color.r, row.alpha);
    EXPECT_EQ(text->activeSelf(), row.textActive);
  }
}

TEST(AnimationTracks, TheActiveFlagIsSetWhenPlaybackCrossesAKeyNotEveryFrame) {
  auto clip = std::make_shared<AnimationClip>(1);
  clip->ActiveTrack("Balloon", {{0.5f, true}});
  Runtime rt;
  auto& root = MakeAnimated(rt, OneState(clip), "Panel", PanelTree);
  auto* balloon = root.FindChild("Balloon");
  // Forty frames reach 0.625 s, past the key at 0.5. The eight after the hiding reach 0.75 s
  // without meeting another key, so the track has no reason to write the flag again.
  Frames(rt, 40, kFrame);
  ASSERT_TRUE(balloon->activeSelf());
  balloon->SetActive(false);  // game code hides it after the key
  Frames(rt, 8, kFrame);
  EXPECT_FALSE(balloon->activeSelf());
}

TEST(AnimationTracks, LoopingClipsWrapTheirPose) {
  auto clip = std::make_shared<AnimationClip>(0.5f);
  clip->PositionTrack("", {{0, {0, 0, 0}}, {0.5f, {1, 0, 0}}});
  Runtime rt;
  auto& root = MakeAnimated(rt, OneState(clip, true));
  Frames(rt, 40, kFrame);  // 0.625 s: 0.125 s into the second pass
  // An eighth of a second is a quarter of the half-second pass, so x is a quarter of the way from
  // 0 to 1.
  EXPECT_FLOAT_EQ(root.localPosition().x, 0.25f);
}

TEST(AnimationTracks, AMissingPartOrComponentWarnsOnceAndTheRestStillPlays) {
  auto clip = std::make_shared<AnimationClip>(1);
  clip->PositionTrack("Nobody", {{0, {1, 1, 1}}});
  clip->ColorTrack("Balloon", {{0, Color::Black()}});  // no graphic there
  clip->PositionTrack("Balloon/Text", {{0, {0, 0, 0}}, {1, {1, 0, 0}}});
  // The capture starts before the tree is built, so a warning given while the animator wakes is
  // counted as well.
  LogCapture log;
  Runtime rt;
  auto& root = MakeAnimated(rt, OneState(clip), "Panel", PanelTree);
  // The clip is evaluated over 32 frames, so a count of one shows that the warning is not repeated
  // on each of them.
  Frames(rt, 32, kFrame);
  EXPECT_EQ(log.Count("no part 'Nobody'"), 1);
  EXPECT_EQ(log.Count("'Balloon' has no Graphic"), 1);
  EXPECT_FLOAT_EQ(root.FindChild("Balloon/Text")->localPosition().x, 0.5f);
}

/* ---- events ---- */

struct AnimationEvents : ::testing::Test {
  Journal journal;  // outlives the runtime
  Runtime rt;

  // The sink is added before the tree wakes, so its methods are registered by the time the first
  // event fires. Journal entries begin with the object's name, which tells two animated objects
  // apart.
  SceneObject& Animated(ClipPtr clip, bool loop, const std::string& name = "Fish") {
    return MakeAnimated(rt, OneState(std::move(clip), loop), name,
                        [this](Runtime&, SceneObject& o) { o.AddComponent<EventSink>(&journal); });
  }
};

TEST_F(AnimationEvents, CallRegisteredMethodsWithTheirArgumentOncePerCrossingIncludingLoopWraps) {
  auto clip = std::make_shared<AnimationClip>(1);
  clip->AddEvent(1, "Say", std::string("end"));
  clip->AddEvent(0.5f, "Count", 7);
  clip->AddEvent(0, "Ping");
  clip->AddEvent(0.5f, "Ratio", 0.25f);  // same time: authoring order
  Animated(clip, true);

  rt.Step(kFrame);
  EXPECT_EQ(journal, (Journal{"Fish:Ping"})) << "time 0 of the entered state";
  // One frame has already run, so these bring the total to 31, one short of the events at 0.5 s.
  Frames(rt, 30, kFrame);  // 0.484375 s
  EXPECT_EQ(journal.size(), 1u);
  rt.Step(kFrame);  // exactly 0.5 s
  EXPECT_EQ(journal, (Journal{"Fish:Ping", "Fish:Count 7", "Fish:Ratio 0.250000"}));
  journal.clear();
  // The total is now 144 frames. On each wrap the event at the end of the old pass comes before
  // the one at time 0 of the new pass, so "Say end" precedes "Ping" at both 1 s and 2 s.
  Frames(rt, 112, kFrame);  // to 2.25 s: ends of passes at 1 and 2
  EXPECT_EQ(journal, (Journal{"Fish:Say end", "Fish:Ping", "Fish:Count 7", "Fish:Ratio 0.250000",
                              "Fish:Say end", "Fish:Ping"}));
}

TEST_F(AnimationEvents, AHeldClipFiresItsEventsOnceAndALongFrameCrossesEveryPassItSpans) {
  auto held = std::make_shared<AnimationClip>(1);
  held->AddEvent(0, "Count", 0);
  held->AddEvent(1, "Count", 1);
  auto& fish = Animated(held, false);
  // This is 3.125 s, more than three times the clip's length, so an event that fired again while
  // the clip is held would be seen.
  Frames(rt, 200, kFrame);
  EXPECT_EQ(journal, (Journal{"Fish:Count 0", "Fish:Count 1"}));

  auto loop = std::make_shared<AnimationClip>(0.25f);
  loop->AddEvent(0.125f, "Ping");
  ControllerBuilder b;
  b.State("Loop", loop).Loop();
  // The new controller replaces the old one on an animator that is already running, and its loop
  // starts from its own beginning. The one-second frame then crosses the event at 0.125, 0.375,
  // 0.625 and 0.875 s.
  AnimatorOf(fish).controller = b.Build();
  journal.clear();
  rt.Step(1.0);  // four passes in one frame
  EXPECT_EQ(journal.size(), 4u);
}

TEST_F(AnimationEvents, ZeroTimeScaleFiresNothingNew) {
  auto clip = std::make_shared<AnimationClip>(1);
  clip->AddEvent(0.25f, "Ping");
  Animated(clip, true);
  rt.Step(kFrame);
  // Playback stands at 1/64 s while time is stopped, however many frames run. The 16 frames after
  // it resumes bring it to 17/64 s, just past the event at 0.25.
  rt.SetTimeScale(0);
  Frames(rt, 100, kFrame);
  EXPECT_TRUE(journal.empty());
  rt.SetTimeScale(1);
  Frames(rt, 16, kFrame);
  EXPECT_EQ(journal.size(), 1u);
}

TEST_F(AnimationEvents, GoToTheFirstReceiverInTheTreeAndWarnWhenThereIsNone) {
  auto clip = std::make_shared<AnimationClip>(1);
  clip->AddEvent(0, "Ping");
  clip->AddEvent(0, "Nobody");
  // Root has no sink; "Hidden" (inactive) comes first, then "Body" and "Body/Fin"
  auto& root = MakeAnimated(rt, OneState(clip), "Root", [this](Runtime& r, SceneObject& o) {
    auto& hidden = r.CreateObject("Hidden", &o);
    hidden.AddComponent<EventSink>(&journal);
    hidden.SetActive(false);
    auto& body = r.CreateObject("Body", &o);
    auto& fin = r.CreateObject("Fin", &body);
    // The fin gets its sink before the body does, yet the body must be the one called. That shows
    // the place in the tree decides, not the order in which the components were added.
    fin.AddComponent<EventSink>(&journal);
    body.AddComponent<EventSink>(&journal);
  });
  LogCapture log;
  rt.Step(kFrame);
  EXPECT_EQ(journal, (Journal{"Body:Ping"}));
  // One warning in total also shows that skipping the inactive object on the way to the body is
  // not reported.
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "'Nobody' has no receiver"));

  // the animator's own object comes first
  root.AddComponent<EventSink>(&journal);
  journal.clear();
  // Playing the state again starts it from time 0, so the events there fire a second time.
  AnimatorOf(root).Play("Play");
  rt.Step(kFrame);
  EXPECT_EQ(journal, (Journal{"Root:Ping"}));
}

TEST_F(AnimationEvents, ReachTheNearestReceiverOfTheTemplateInstanceAndNothingOutsideIt) {
  auto ping = std::make_shared<AnimationClip>(1);
  ping->AddEvent(0, "Ping");
  // The argument carries the piece's number, so the journal shows whose clip made the call as well
  // as who received it.
  auto count = [](int n) {
    auto c = std::make_shared<AnimationClip>(1);
    c->AddEvent(0, "Count", n);
    return c;
  };
  // "Stage" (sink, outside) holds the instance "Animal" (sink) with the
  // animator on "Animal/Rig/Bone" and two pieces that each animate and listen.
  auto& stage = rt.CreateObject("Stage");
  stage.AddComponent<EventSink>(&journal);
  // The stage is passed as the parent, so it is an ancestor of the animator without being part of
  // what the template made. The search for a receiver has to stop at "Animal".
  SceneObject* animal = rt.Instantiate(
      [&](Runtime& r) {
        auto& root = r.CreateObject("Animal");
        root.AddComponent<EventSink>(&journal);
        auto& bone = r.CreateObject("Bone", &r.CreateObject("Rig", &root));
        bone.AddComponent<Animator>().controller = OneState(ping);
        for (int i = 1; i <= 2; ++i) {
          auto& piece = r.CreateObject("Piece" + std::to_string(i), &root);
          piece.AddComponent<EventSink>(&journal);
          piece.AddComponent<Animator>().controller = OneState(count(i));
        }
        return &root;
      },
      &stage);
  ASSERT_NE(animal, nullptr);
  SceneObject& bone = *animal->FindChild("Rig/Bone");
  // Only the bone's state is restarted. The pieces' clips are past their events at time 0 and do
  // not loop, so whatever enters the journal comes from the bone.
  auto pingAgain = [&] {
    journal.clear();
    AnimatorOf(bone).Play("Play");
    rt.Step(kFrame);
  };

  rt.Step(kFrame);
  // Three animators fire in the same frame and their order is not under test, so the entries are
  // sorted before the comparison.
  std::sort(journal.begin(), journal.end());
  EXPECT_EQ(journal, (Journal{"Animal:Ping", "Piece1:Count 1", "Piece2:Count 2"}))
      << "the rig reaches the instance's root; each piece its own script, not its sibling's";

  // The component must be gone before the next frame looks for a receiver, hence the immediate
  // form.
  rt.DestroyImmediate(animal->GetComponent<EventSink>());
  pingAgain();
  EXPECT_EQ(journal, (Journal{"Piece1:Ping"})) << "then the other branches of the instance";

  for (int i = 1; i <= 2; ++i)
    rt.DestroyImmediate(animal->FindChild("Piece" + std::to_string(i))->GetComponent<EventSink>());
  LogCapture log;
  pingAgain();
  EXPECT_TRUE(journal.empty()) << "the object the instance was put under is not part of it";
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "'Ping' has no receiver"));
}

TEST_F(AnimationEvents, AReceiverThatDestroysTheAnimatedObjectEndsItsFrameSafely) {
  auto clip = std::make_shared<AnimationClip>(1);
  clip->AddEvent(0.25f, "Ping");
  clip->AddEvent(0.25f, "Count", 1);  // would come next
  clip->PositionTrack("", {{0, {0, 0, 0}}, {1, {1, 0, 0}}});
  auto& fish = Animated(clip, false);
  auto& other = Animated(clip, false, "Other");  // evaluated after it, same system
  // The reference becomes empty when the object is destroyed, so it can be tested afterwards, when
  // the plain reference to the fish must no longer be used.
  Ref<SceneObject> fishRef(&fish);
  fish.GetComponent<EventSink>()->onPing = [&] { rt.DestroyImmediate(fishRef.get()); };
  // The event falls on frame 16, and the last frame shows the other object still playing normally:
  // its x is 17/64, with no frame lost to the destruction.
  Frames(rt, 17, kFrame);
  EXPECT_FALSE(fishRef);
  EXPECT_EQ(journal, (Journal{"Fish:Ping", "Other:Ping", "Other:Count 1"}));
  EXPECT_FLOAT_EQ(other.localPosition().x, 17.0f / 64);
  // Nothing is checked after these frames; they make the animation system run on with the
  // destroyed object gone from it.
  Frames(rt, 10, kFrame);
}

TEST_F(AnimationEvents, AReceiverThatDeactivatesTheObjectStopsEvaluationUntilItIsBack) {
  auto clip = std::make_shared<AnimationClip>(1);
  clip->AddEvent(0.25f, "Ping");
  clip->AddEvent(0.25f, "Count", 1);
  auto& fish = Animated(clip, false);
  fish.GetComponent<EventSink>()->onPing = [&] { fish.SetActive(false); };
  // Twenty frames would reach 0.3125 s, but the object goes off at frame 16. As the clip lasts one
  // second, normalized time equals seconds, and it stays at 0.25.
  Frames(rt, 20, kFrame);
  EXPECT_EQ(journal, (Journal{"Fish:Ping"}));
  EXPECT_DOUBLE_EQ(AnimatorOf(fish).normalizedTime(), 0.25) << "held at the event that switched it off";

  fish.GetComponent<EventSink>()->onPing = nullptr;
  fish.SetActive(true);
  // One frame delivers the event still waiting at 0.25 s and then moves on by a full frame, to
  // 0.265625. "Ping" was already delivered and is not repeated.
  rt.Step(kFrame);
  EXPECT_EQ(journal, (Journal{"Fish:Ping", "Fish:Count 1"})) << "the rest of that moment, once";
  EXPECT_DOUBLE_EQ(AnimatorOf(fish).normalizedTime(), 0.25 + kFrame);
}

TEST_F(AnimationEvents, AnActiveTrackOnTheAnimatedObjectItselfCanSwitchItOff) {
  auto clip = std::make_shared<AnimationClip>(1);
  // An empty path means the animator's own object, so this track can switch off the very object
  // that is playing it.
  clip->ActiveTrack("", {{0, true}, {0.5f, false}});
  clip->AddEvent(0.5f, "Ping");  // after the flag at the same time: no receiver is active
  LogCapture log;
  auto& fish = Animated(clip, false);
  // The flag drops at frame 32, so the remaining eight frames pass with the object off and the
  // event undelivered.
  Frames(rt, 40, kFrame);
  EXPECT_FALSE(fish.activeSelf());
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
  fish.SetActive(true);  // resumes past the key; nothing switches it off again
  Frames(rt, 8, kFrame);
  EXPECT_TRUE(fish.activeSelf());
  EXPECT_EQ(journal, (Journal{"Fish:Ping"})) << "the event left pending resumes with the object";
}
