// The state machine: parameters, transitions, exit time, Play, and how the
// animator lives with its object and its runtime.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace engine;
using namespace engine::anim;
using anim_test::AnimatorOf;
using anim_test::Frames;
using anim_test::MakeAnimated;

namespace {

// Frame times are powers of two so that sums of them are exact.
constexpr double kFrame = 1.0 / 64;

// A clip with no tracks: it gives a state a length to measure normalized time and exit times
// against and poses nothing, so a test sees the state machine alone.
ClipPtr Clip(float length) { return std::make_shared<AnimationClip>(length); }

}  // namespace

/* ---- parameters and identifiers ---- */

TEST(AnimatorParameters, IdentifiersComeFromAFixedHashAndTheListKeepsDeclarationOrder) {
  // FNV-1a 32-bit read as a signed int; pinned so stored identifiers stay valid
  EXPECT_EQ(Animator::StringToHash(""), -2128831035);
  EXPECT_EQ(Animator::StringToHash("play"), -1026828189);
  EXPECT_EQ(Animator::StringToHash("show_chat"), 1919638023);
  EXPECT_EQ(Animator::StringToHash("hide_chat_immediate"), -1125096310);
  // The free StringToHash must give at compile time what Animator::StringToHash gives at run time;
  // both are pinned to the same number for "play".
  static_assert(StringToHash("play") == -1026828189, "usable in constant expressions");

  ControllerBuilder b;
  b.Float("speed", 1.5f).Trigger("play").Bool("open", true).Int("count", 3);
  b.State("Idle");
  Runtime rt;
  auto& a = AnimatorOf(MakeAnimated(rt, b.Build()));

  const auto& list = a.parameters();
  // A fatal check, because the loop below indexes expected by the size of list: with a fifth
  // parameter it would read past the end of the array.
  ASSERT_EQ(list.size(), 4u);
  struct Expected {
    const char* name;
    ParameterType type;
  };
  const Expected expected[] = {{"speed", ParameterType::Float},
                               {"play", ParameterType::Trigger},
                               {"open", ParameterType::Bool},
                               {"count", ParameterType::Int}};
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].name, expected[i].name);
    EXPECT_EQ(list[i].type, expected[i].type);
    EXPECT_EQ(list[i].nameHash, Animator::StringToHash(expected[i].name));
  }
  // defaults, read by name and by identifier
  EXPECT_FLOAT_EQ(a.GetFloat("speed"), 1.5f);
  EXPECT_TRUE(a.GetBool(Animator::StringToHash("open")));
  EXPECT_EQ(a.GetInteger("count"), 3);
  EXPECT_FALSE(a.GetTrigger("play"));
}

TEST(AnimatorParameters, UnknownOrMistypedParameterOnlyWarns) {
  ControllerBuilder b;
  b.Trigger("go").Bool("flag").Int("n").Float("f");
  // No state is marked Default() here, so the machine starts in the first one declared; the check
  // for "A" after each case relies on that order.
  b.State("A");
  b.State("B");
  b.Transition("A", "B").When("go");
  Runtime rt;
  auto& a = AnimatorOf(MakeAnimated(rt, b.Build()));
  const int missingId = Animator::StringToHash("missing");

  // The cases run one after another on the same animator, so a value wrongly stored by one would
  // also upset the checks after the later ones. The getters check their result inside the call,
  // because the loop sees just the log and the animator's state.
  struct Case {
    const char* what;
    std::function<void(Animator&)> call;
  };
  const Case cases[] = {
      {"SetTrigger by name", [](Animator& x) { x.SetTrigger("missing"); }},
      {"SetTrigger by id", [&](Animator& x) { x.SetTrigger(missingId); }},
      {"ResetTrigger by name", [](Animator& x) { x.ResetTrigger("missing"); }},
      {"SetBool", [](Animator& x) { x.SetBool("missing", true); }},
      {"GetBool by id", [&](Animator& x) { EXPECT_FALSE(x.GetBool(missingId)); }},
      {"SetInteger", [](Animator& x) { x.SetInteger("missing", 4); }},
      {"GetInteger", [](Animator& x) { EXPECT_EQ(x.GetInteger("missing"), 0); }},
      {"SetFloat", [](Animator& x) { x.SetFloat("missing", 2); }},
      {"GetFloat", [](Animator& x) { EXPECT_EQ(x.GetFloat("missing"), 0); }},
      // a name of the wrong type is no better than a missing one
      {"SetBool on a trigger", [](Animator& x) { x.SetBool("go", true); }},
      {"SetTrigger on a bool", [](Animator& x) { x.SetTrigger("flag"); }},
      {"SetFloat on an int", [](Animator& x) { x.SetFloat("n", 9); }},
      {"Play of an unknown state", [](Animator& x) { x.Play("Nowhere"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    c.call(a);
    // The step gives a wrongly accepted call its chance to act: if SetBool on "go" had set the
    // trigger, the transition would take the machine to B here.
    rt.Step(kFrame);
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
    EXPECT_EQ(a.GetCurrentStateName(), "A");
    EXPECT_FALSE(a.GetTrigger("go"));
    EXPECT_FALSE(a.GetBool("flag"));
    EXPECT_EQ(a.GetInteger("n"), 0);
    EXPECT_EQ(a.GetFloat("f"), 0);
  }
}

/* ---- triggers ---- */

TEST(AnimatorTriggers, ATransitionConsumesTheTriggerItUsed) {
  // A -go-> B -go-> C: one trigger moves one step only
  ControllerBuilder b;
  b.Trigger("go");
  b.State("A", Clip(1)).Default();
  b.State("B", Clip(1));
  b.State("C", Clip(1));
  b.Transition("A", "B").When("go");
  b.Transition("B", "C").When("go");
  Runtime rt;
  auto& a = AnimatorOf(MakeAnimated(rt, b.Build()));
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "A");

  a.SetTrigger(Animator::StringToHash("go"));
  EXPECT_TRUE(a.GetTrigger("go"));
  EXPECT_EQ(a.GetCurrentStateName(), "A") << "setting a parameter does not move the machine";
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "B");
  EXPECT_FALSE(a.GetTrigger("go"));
  // B has a transition on the same trigger, so had "go" outlived the step from A to B, one of
  // these ten frames would have moved the machine on to C.
  Frames(rt, 10, kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "B");
  a.SetTrigger("go");
  rt.Step(kFrame);
  EXPECT_TRUE(a.IsInState("C"));
}

TEST(AnimatorTriggers, ATriggerNoTransitionCanUseWaitsForAStateThatCan) {
  // "go" has no use in A; A leaves for B by exit time; B uses "go"
  ControllerBuilder b;
  b.Trigger("go");
  b.State("A", Clip(0.5f));
  b.State("B", Clip(1));
  b.State("C", Clip(1));
  // This transition does not name "go", so taking it leaves the trigger set for B.
  b.Transition("A", "B").ExitTime(1);
  b.Transition("B", "C").When("go");
  Runtime rt;
  auto& a = AnimatorOf(MakeAnimated(rt, b.Build()));
  a.SetTrigger("go");
  // A's clip lasts 32 frames of 1/64 s. After 16 of them the normalized time is 0.5, short of the
  // exit time of 1, and the pending trigger has not hurried anything.
  Frames(rt, 16, kFrame);  // 0.25 s
  EXPECT_EQ(a.GetCurrentStateName(), "A");
  EXPECT_TRUE(a.GetTrigger("go"));
  Frames(rt, 16, kFrame);  // A ends at 0.5 s and moves to B in that frame
  EXPECT_EQ(a.GetCurrentStateName(), "B");
  EXPECT_TRUE(a.GetTrigger("go")) << "still waiting: B was entered this frame";
  // Frame 32 was spent on leaving A; B's own transition fires one frame later, not in the same
  // step.
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "C");
  EXPECT_FALSE(a.GetTrigger("go"));
}

TEST(AnimatorTriggers, ResetTriggerClearsAPendingTrigger) {
  ControllerBuilder b;
  b.Trigger("go").Trigger("other");
  b.State("A");
  b.State("B");
  b.Transition("A", "B").When("go");
  Runtime rt;
  auto& a = AnimatorOf(MakeAnimated(rt, b.Build()));

  a.SetTrigger("go");
  a.SetTrigger("other");
  a.ResetTrigger(Animator::StringToHash("go"));
  EXPECT_FALSE(a.GetTrigger("go"));
  EXPECT_TRUE(a.GetTrigger("other")) << "only the named trigger is reset";
  Frames(rt, 5, kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "A");

  // The last call wins: a reset clears what was set before it and does not block a set that
  // follows in the same frame.
  a.SetTrigger("go");
  a.ResetTrigger("go");
  a.SetTrigger("go");
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "B");
}

/* ---- conditions ---- */

TEST(AnimatorConditions, EachConditionKindComparesItsParameter) {
  // condition is applied to the transition before Build, set to the finished animator after it,
  // and fires tells whether a single step must reach B. A case whose set does nothing tests the
  // default: false for flag, 0 for n and f.
  struct Case {
    const char* what;
    std::function<void(ControllerBuilder::TransitionRef&)> condition;
    std::function<void(Animator&)> set;
    bool fires;
  };
  // Greater and Less are strict: with n = 2, both Greater 2 and Less 2 stay false. The float
  // values 0.25, 0.5 and 0.75 have exact binary forms, so no rounding blurs the comparisons.
  const Case cases[] = {
      {"bool true, set", [](auto& t) { t.When("flag"); }, [](Animator& a) { a.SetBool("flag", true); }, true},
      {"bool true, clear", [](auto& t) { t.When("flag"); }, [](Animator&) {}, false},
      {"bool false, clear", [](auto& t) { t.WhenNot("flag"); }, [](Animator&) {}, true},
      {"bool false, set", [](auto& t) { t.WhenNot("flag"); }, [](Animator& a) { a.SetBool("flag", true); }, false},
      {"int greater, above", [](auto& t) { t.Greater("n", 2); }, [](Animator& a) { a.SetInteger("n", 3); }, true},
      {"int greater, equal", [](auto& t) { t.Greater("n", 2); }, [](Animator& a) { a.SetInteger("n", 2); }, false},
      {"int less, below", [](auto& t) { t.Less("n", 2); }, [](Animator& a) { a.SetInteger("n", 1); }, true},
      {"int less, equal", [](auto& t) { t.Less("n", 2); }, [](Animator& a) { a.SetInteger("n", 2); }, false},
      {"int equals, equal", [](auto& t) { t.Equals("n", 5); }, [](Animator& a) { a.SetInteger("n", 5); }, true},
      {"int equals, other", [](auto& t) { t.Equals("n", 5); }, [](Animator& a) { a.SetInteger("n", 6); }, false},
      {"int not equal, other", [](auto& t) { t.NotEqual("n", 0); }, [](Animator& a) { a.SetInteger("n", -1); }, true},
      {"int not equal, default", [](auto& t) { t.NotEqual("n", 0); }, [](Animator&) {}, false},
      {"float greater, above", [](auto& t) { t.Greater("f", 0.5); }, [](Animator& a) { a.SetFloat("f", 0.75f); }, true},
      {"float greater, below", [](auto& t) { t.Greater("f", 0.5); }, [](Animator& a) { a.SetFloat("f", 0.25f); }, false},
      {"float less, below", [](auto& t) { t.Less("f", -1); }, [](Animator& a) { a.SetFloat("f", -2); }, true},
      {"float less, default", [](auto& t) { t.Less("f", -1); }, [](Animator&) {}, false},
      {"float equals, equal", [](auto& t) { t.Equals("f", 0.25); }, [](Animator& a) { a.SetFloat("f", 0.25f); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ControllerBuilder b;
    b.Bool("flag").Int("n").Float("f");
    b.State("A");
    b.State("B");
    // Kept in a variable because condition takes a non-const reference, which a temporary cannot
    // bind to.
    auto t = b.Transition("A", "B");
    c.condition(t);
    Runtime rt;
    auto& a = AnimatorOf(MakeAnimated(rt, b.Build()));
    c.set(a);
    rt.Step(kFrame);
    EXPECT_EQ(a.GetCurrentStateName(), c.fires ? "B" : "A");
  }
}

TEST(AnimatorConditions, EveryConditionMustHoldAndATriggerWaitsForTheOthers) {
  ControllerBuilder b;
  b.Trigger("go").Bool("ready");
  b.State("A");
  b.State("B");
  b.Transition("A", "B").When("go").When("ready");
  Runtime rt;
  auto& a = AnimatorOf(MakeAnimated(rt, b.Build()));
  a.SetTrigger("go");
  // Testing the trigger does not use it up. For three frames "go" holds while "ready" does not,
  // and the trigger is cleared in the step that takes the transition.
  Frames(rt, 3, kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "A");
  EXPECT_TRUE(a.GetTrigger("go"));
  a.SetBool("ready", true);
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "B");
  EXPECT_FALSE(a.GetTrigger("go"));
  EXPECT_TRUE(a.GetBool("ready")) << "bools are not consumed";
}

/* ---- exit time ---- */

TEST(AnimatorExitTime, ATransitionWaitsForItsExitTime) {
  // exitTime is counted in clip lengths and leavesAt in seconds; A's clip lasts 1 s, so the two
  // numbers agree in every row.
  struct Case {
    const char* what;
    float exitTime;
    bool loop;
    bool withTrigger;  // trigger set from the start
    double leavesAt;   // seconds after entering A
  };
  const Case cases[] = {
      {"no conditions: fires at exit time", 0.5f, false, false, 0.5},
      {"at the end of the clip", 1.0f, false, false, 1.0},
      {"a trigger set early still waits for exit time", 0.75f, false, true, 0.75},
      {"on a loop, exit time counts passes", 1.5f, true, false, 1.5},
      {"past the end of a held clip", 2.0f, false, false, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ControllerBuilder b;
    b.Trigger("go");
    b.State("A", Clip(1)).Loop(c.loop);
    b.State("B");
    auto t = b.Transition("A", "B").ExitTime(c.exitTime);
    if (c.withTrigger) t.When("go");
    Runtime rt;
    auto& a = AnimatorOf(MakeAnimated(rt, b.Build()));
    if (c.withTrigger) a.SetTrigger("go");
    // The division is exact, so the cast drops nothing: 0.75 s gives 48 frames.
    int frames = static_cast<int>(c.leavesAt / kFrame);
    // Stopping one frame short pins the moment from both sides: with 48 frames, time 47/64 is
    // still in A, and the step that brings it to 48/64 = 0.75 also leaves. Reaching the exit time
    // is enough; it need not be passed.
    Frames(rt, frames - 1, kFrame);
    EXPECT_EQ(a.GetCurrentStateName(), "A");
    // Normalized time does not wrap on a loop: one frame before an exit at 1.5 it reads 95/64,
    // about 1.48, in the second pass.
    EXPECT_NEAR(a.normalizedTime(), (frames - 1) * kFrame, 1e-9);
    rt.Step(kFrame);
    EXPECT_EQ(a.GetCurrentStateName(), "B");
  }
}

TEST(AnimatorExitTime, ATriggerSetAfterExitTimeFiresAtOnce) {
  ControllerBuilder b;
  b.Trigger("go");
  b.State("A", Clip(0.25f));
  b.State("B");
  b.Transition("A", "B").ExitTime(1).When("go");
  Runtime rt;
  auto& a = AnimatorOf(MakeAnimated(rt, b.Build()));
  // The clip lasts 16 frames, so 64 of them are four lengths. For this held clip the exit time is
  // a threshold that stays met, not a moment that can be missed, hence one step after SetTrigger
  // is enough.
  Frames(rt, 64, kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "A");
  EXPECT_DOUBLE_EQ(a.normalizedTime(), 4.0) << "time runs on past the end of a held clip";
  a.SetTrigger("go");
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "B");
}

/* ---- any state, Play ---- */

TEST(AnimatorAnyState, FiresFromEveryStateAndTakesPrecedence) {
  ControllerBuilder b;
  b.Trigger("next").Trigger("hit").Bool("stunned");
  b.State("A", Clip(1));
  b.State("B", Clip(1));
  b.State("Hit", Clip(1));
  b.State("Stunned", Clip(1));
  b.Transition("A", "B").When("next");
  b.Transition("A", "B").When("hit");  // loses to the any-state transition below
  // Declared after the A to B transition on the same trigger and still chosen first, so precedence
  // comes from being an any-state transition and not from the order of declaration.
  b.AnyState("Hit").When("hit");
  b.AnyState("Stunned").When("stunned");
  Runtime rt;
  auto& a = AnimatorOf(MakeAnimated(rt, b.Build()));

  a.SetTrigger("hit");
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "Hit");

  a.Play("B");
  a.SetTrigger("hit");
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "Hit");

  // a condition that stays true does not restart the state it leads to
  a.SetBool("stunned", true);
  // The first frame enters Stunned at time 0 and the other 16 advance it to 16/64 = 0.25. Were the
  // state re-entered while "stunned" holds, the time would stay at 0.
  Frames(rt, 17, kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "Stunned");
  EXPECT_DOUBLE_EQ(a.normalizedTime(), 16 * kFrame);
}

TEST(AnimatorAnyState, CanRestartItsOwnTargetWhenAllowed) {
  ControllerBuilder b;
  b.Trigger("again");
  b.State("A", Clip(1));
  b.AnyState("A").When("again").CanTransitionToSelf();
  Runtime rt;
  auto& a = AnimatorOf(MakeAnimated(rt, b.Build()));
  Frames(rt, 32, kFrame);
  EXPECT_DOUBLE_EQ(a.normalizedTime(), 0.5);
  a.SetTrigger("again");
  // The name is the same before and after, so the time has to tell of the restart: it falls from
  // 0.5 to 0. It reads 0 and not 1/64, because the frame that enters a state adds nothing to its
  // time.
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "A");
  EXPECT_DOUBLE_EQ(a.normalizedTime(), 0) << "re-entered at its start";
}

TEST(AnimatorPlay, JumpsToANamedStateAtOnceAndTheMachineGoesOnFromThere) {
  auto slide = std::make_shared<AnimationClip>(1);
  // The track moves the animated object from x = 0 to x = 8 in one second, so its position tells
  // the time in the clip.
  slide->PositionTrack("", {{0, {0, 0, 0}}, {1, {8, 0, 0}}});
  ControllerBuilder b;
  b.Trigger("back");
  b.State("Idle").Default();
  b.State("Slide", slide);
  b.Transition("Slide", "Idle").When("back");
  Runtime rt;
  auto& obj = MakeAnimated(rt, b.Build());
  auto& a = AnimatorOf(obj);
  EXPECT_EQ(a.GetCurrentStateName(), "Idle");

  // Half way from 0 to 8 is x = 4, and no step runs before the checks: state and pose must both be
  // in place when Play returns.
  a.Play("Slide", 0.5f);
  EXPECT_TRUE(a.IsInState("Slide"));
  EXPECT_FALSE(a.IsInState("Idle"));
  EXPECT_EQ(obj.localPosition(), (Vec3{4, 0, 0})) << "the pose is applied by Play itself";
  Frames(rt, 16, kFrame);
  EXPECT_DOUBLE_EQ(a.normalizedTime(), 0.75);
  EXPECT_EQ(obj.localPosition(), (Vec3{6, 0, 0}));
  a.SetTrigger("back");
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "Idle");
}

/* ---- activation and lifetime ---- */

TEST(AnimatorLifetime, EntersTheDefaultStateWhenFirstActiveWithItsPoseAtTimeZero) {
  auto hidden = std::make_shared<AnimationClip>(1);
  hidden->ScaleTrack("", {{0, {0, 0, 0}}, {1, {1, 1, 1}}});
  ControllerBuilder b;
  b.State("First", Clip(1));
  b.State("Hidden", hidden).Default();
  Runtime rt;
  // The callback deactivates the object before the animator can enter a state; the checks after
  // the first step depend on that.
  auto& obj = MakeAnimated(rt, b.Build(), "Late", [](Runtime&, SceneObject& o) { o.SetActive(false); });
  auto& a = AnimatorOf(obj);
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "") << "nothing entered while never active";
  EXPECT_EQ(obj.localScale(), Vec3::One());

  obj.SetActive(true);
  EXPECT_EQ(a.GetCurrentStateName(), "Hidden");
  EXPECT_EQ(obj.localScale(), Vec3::Zero()) << "applied before any frame runs";
}

TEST(AnimatorLifetime, KeepsStateTimeAndParametersWhileInactive) {
  auto move = std::make_shared<AnimationClip>(1);
  move->PositionTrack("", {{0, {0, 0, 0}}, {1, {1, 0, 0}}});
  ControllerBuilder b;
  b.Trigger("go").Int("n");
  b.State("A", Clip(1));
  b.State("Move", move);
  b.State("C");
  b.Transition("A", "Move").When("go");
  b.Transition("Move", "C").When("go");
  Runtime rt;
  auto& obj = MakeAnimated(rt, b.Build());
  auto& a = AnimatorOf(obj);
  a.SetTrigger("go");
  Frames(rt, 17, kFrame);  // entered Move, then 0.25 s in it
  ASSERT_EQ(a.GetCurrentStateName(), "Move");
  EXPECT_DOUBLE_EQ(a.normalizedTime(), 0.25);

  obj.SetActive(false);
  a.SetInteger("n", 7);
  a.SetTrigger("go");
  // 64 frames are a whole length of Move, so time counted while inactive would show plainly
  // against 0.25.
  Frames(rt, 64, kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "Move");
  EXPECT_DOUBLE_EQ(a.normalizedTime(), 0.25);
  EXPECT_TRUE(a.GetTrigger("go"));

  obj.SetActive(true);
  EXPECT_EQ(a.GetCurrentStateName(), "Move") << "resumes, not back to the default state";
  EXPECT_EQ(a.GetInteger("n"), 7);
  // The trigger set while inactive is used by the first step afterwards and not by SetActive:
  // right after activation the state is still Move.
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "C");

  // a disabled animator is not evaluated either
  a.Play("Move", 0.5f);
  // Play has brought the machine back from C to the middle of Move; eight frames would add 0.125
  // if a disabled animator still ran.
  a.SetEnabled(false);
  Frames(rt, 8, kFrame);
  EXPECT_DOUBLE_EQ(a.normalizedTime(), 0.5);
}

TEST(AnimatorLifetime, DestroyedAnimatorsAreSkippedAndOthersKeepRunning) {
  ControllerBuilder b;
  b.State("A", Clip(1)).Loop();
  auto controller = b.Build();
  Runtime rt;
  // The two objects to be destroyed are created before the survivor, so their removal must not
  // make the runtime pass over an animator that comes after them.
  auto& doomed = MakeAnimated(rt, controller, "Doomed");
  auto& later = MakeAnimated(rt, controller, "Later");
  auto& survivor = MakeAnimated(rt, controller, "Survivor");
  rt.Step(kFrame);

  rt.DestroyImmediate(&doomed);
  rt.Destroy(&later);  // at the end of this frame
  Frames(rt, 3, kFrame);
  // One frame before the destruction and three after it. The first one counts in full, because the
  // state was entered when the object became active and not in that step.
  EXPECT_DOUBLE_EQ(AnimatorOf(survivor).normalizedTime(), 4 * kFrame);
}

TEST(AnimatorLifetime, EachRuntimeRunsItsOwnAnimatorsAfterAnEarlierOneIsGone) {
  ControllerBuilder b;
  b.Trigger("go");
  b.State("A");
  b.State("B");
  b.Transition("A", "B").When("go");
  auto controller = b.Build();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The runtime is destroyed at the end of each round. Anything still kept under its address
    // could be taken for the new runtime's, and the new animator might then not run and stay in A.
    auto rt = std::make_unique<Runtime>();  // often at the address the last one had
    auto& a = AnimatorOf(MakeAnimated(*rt, controller));
    a.SetTrigger("go");
    rt->Step(kFrame);
    EXPECT_EQ(a.GetCurrentStateName(), "B");
  }
}

TEST(AnimatorLifetime, ScaledTimeDrivesPlayback) {
  struct Case {
    double timeScale;
    double expected;  // normalized time after 32 frames of 1/64 s
  };
  const Case cases[] = {{1, 0.5}, {0, 0}, {2, 1.0}, {0.5, 0.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeScale);
    auto move = std::make_shared<AnimationClip>(2);
    move->PositionTrack("", {{0, {0, 0, 0}}, {2, {2, 0, 0}}});
    ControllerBuilder b;
    b.State("Move", move).Loop();
    Runtime rt;
    auto& obj = MakeAnimated(rt, b.Build());
    rt.SetTimeScale(c.timeScale);
    Frames(rt, 32, kFrame);
    // The clip lasts 2 s and x runs from 0 to 2 along with it, so x shows scaled seconds directly
    // and normalized time shows half of them. Time scale 2 turns 0.5 s of frames into 1 s: x = 1,
    // normalized 0.5.
    EXPECT_DOUBLE_EQ(AnimatorOf(obj).normalizedTime(), c.expected / 2);
    EXPECT_FLOAT_EQ(obj.localPosition().x, static_cast<float>(c.expected));
  }
}

TEST(AnimatorLifetime, StateSpeedScalesPlayback) {
  ControllerBuilder b;
  b.State("Fast", Clip(1)).Speed(2);
  b.State("Frozen", Clip(1)).Speed(0);
  auto controller = b.Build();
  Runtime rt;
  auto& a = AnimatorOf(MakeAnimated(rt, controller));
  // 16 frames are 0.25 s, and at speed 2 they cover half of the 1 s clip.
  Frames(rt, 16, kFrame);
  EXPECT_DOUBLE_EQ(a.normalizedTime(), 0.5);
  a.Play("Frozen");
  Frames(rt, 16, kFrame);
  EXPECT_DOUBLE_EQ(a.normalizedTime(), 0);
}

TEST(AnimatorLifetime, ANewControllerStartsAgainFromItsDefaults) {
  ControllerBuilder first;
  first.Int("n", 1);
  first.State("One");
  ControllerBuilder second;
  second.Int("n", 2);
  second.State("Two");
  Runtime rt;
  auto& a = AnimatorOf(MakeAnimated(rt, first.Build()));
  a.SetInteger("n", 10);
  a.controller = second.Build();
  // Read with no step in between: assigning controller is enough for lookups to use the new
  // parameters, and the 10 set on the old n is gone.
  EXPECT_EQ(a.GetInteger("n"), 2);
  rt.Step(kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "Two");
}

/* ---- authoring faults ---- */

TEST(ControllerBuilderFaults, AreLoggedAndNeverLeaveAnUnguardedTransition) {
  LogCapture log;
  ControllerBuilder b;
  b.Trigger("go").Int("n");
  b.Trigger("go");                          // declared twice
  b.State("A");
  b.State("B");
  b.Transition("A", "Nowhere").When("go");  // unknown state: left out
  b.Transition("A", "B").When("typo");      // unknown parameter: never fires
  b.Transition("A", "B").When("n");         // an int cannot be "set": never fires
  auto c = b.Build();
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 4);
  EXPECT_EQ(c->parameters().size(), 2u);
  // The transition to Nowhere is dropped, since it has no target; the two with a bad condition are
  // kept but cannot fire.
  EXPECT_EQ(c->transitions().size(), 2u);

  Runtime rt;
  auto& a = AnimatorOf(MakeAnimated(rt, c));
  // If a bad condition were simply dropped, or a non-zero int taken as set, these values would let
  // one of the two remaining transitions lead to B.
  a.SetTrigger("go");
  a.SetInteger("n", 1);
  Frames(rt, 4, kFrame);
  EXPECT_EQ(a.GetCurrentStateName(), "A");
}
