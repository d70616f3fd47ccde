/*
 * Checks how one persistent component answers whether the device supports AR, for several callers
 * that each run its routine as their own. A first question waits some frames for the framework's
 * check, and the answer is then remembered. Later callers get it inside StartRoutine, before any
 * frame passes. As a routine belongs to its caller, it ends when that caller goes inactive, and
 * the checker can then stay undecided. The simulated device fixes the result and the number of
 * frames the check takes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/Runtime.h"
#include "game/qr/ArSupportChecker.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/ar/SimulatedWorld.h"

using namespace kelvorn;
using platform::ar::DeviceAvailability;

namespace {

constexpr double kFrame = 1.0 / 60;

// The persistent checker and two callers, each a component of its own object.
struct CheckScene {
  // Declared before the runtime so that the simulated device is in place when the scene starts and
  // outlives it.
  platform::ar::ScopedSimulatedDevice device;
  engine::Runtime rt;
  ArSupportChecker* checker = nullptr;
  engine::Component* callerA = nullptr;
  engine::Component* callerB = nullptr;
  std::vector<bool> answersA, answersB;

  explicit CheckScene(DeviceAvailability availability, int checkFrames = 3)
      : device([&] {
          platform::ar::SimulatedDevice d;
          d.availability = availability;
          d.checkFrames = checkFrames;
          return d;
        }()) {
    rt.RegisterScene("Menu", [&](engine::Runtime& r, engine::Scene&) {
      checker = &r.CreateObject("ArSupportChecker").AddComponent<ArSupportChecker>();
      callerA = &r.CreateObject("Caller A").AddComponent<engine::Component>();
      callerB = &r.CreateObject("Caller B").AddComponent<engine::Component>();
    });
    rt.LoadScene("Menu");
  }
  // The routine is started on the caller and not on the checker, so switching the caller off ends
  // it. The callback may run before StartRoutine returns.
  void AskA() { callerA->StartRoutine(checker->IsArSupported([this](bool s) { answersA.push_back(s); })); }
  void AskB() { callerB->StartRoutine(checker->IsArSupported([this](bool s) { answersB.push_back(s); })); }
  int checks() { return platform::ar::SimulatedWorld::Of(rt).availabilityChecks(); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) rt.Step(kFrame);
  }
};

TEST(ArSupportCheckerTest, TheFirstAnswerComesFromTheFrameworkAFewFramesLater) {
  struct Case {
    const char* what;
    DeviceAvailability availability;
    bool supported;
  };
  const Case cases[] = {
      {"a supported phone", DeviceAvailability::Supported, true},
      {"needs install counts as supported", DeviceAvailability::NeedsInstall, true},
      {"an unsupported phone", DeviceAvailability::Unsupported, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckScene scene(c.availability);
    scene.AskA();
    EXPECT_TRUE(scene.answersA.empty()) << "the framework does not know yet";
    EXPECT_EQ(scene.checker->isSupported(), std::nullopt);
    // The check takes three frames by default: after two there is no answer, and the third brings
    // it.
    scene.Steps(2);
    EXPECT_TRUE(scene.answersA.empty());
    scene.Steps(1);
    EXPECT_EQ(scene.answersA, std::vector<bool>{c.supported});
    EXPECT_EQ(scene.checker->isSupported(), c.supported);
    scene.Steps(5);
    EXPECT_EQ(scene.answersA.size(), 1u) << "exactly one answer";
    EXPECT_EQ(scene.checks(), 1);
  }
}

TEST(ArSupportCheckerTest, LaterCallersAreAnsweredBeforeTheStartReturnsWithoutAskingAgain) {
  // The unsupported case matters as much: a remembered false must count as an answer and not be
  // mistaken for not knowing yet, which is nullopt.
  for (DeviceAvailability availability : {DeviceAvailability::Supported, DeviceAvailability::Unsupported}) {
    CheckScene scene(availability);
    scene.AskA();
    scene.Steps(3);
    ASSERT_EQ(scene.answersA.size(), 1u);
    const bool first = scene.answersA[0];
    scene.AskB();
    EXPECT_EQ(scene.answersB, std::vector<bool>{first}) << "in the same step";
    scene.AskA();
    EXPECT_EQ(scene.answersA, (std::vector<bool>{first, first}));
    // Three questions were asked and the framework was consulted once.
    EXPECT_EQ(scene.checks(), 1);
  }
}

TEST(ArSupportCheckerTest, ACallerGoneInactiveGetsNoAnswerAndTheNextOneChecksAgain) {
  CheckScene scene(DeviceAvailability::Supported, 4);
  scene.AskA();
  scene.Steps(1);
  // The check lasts four frames and one has passed, so the first caller leaves while the framework
  // is still busy.
  scene.callerA->object().SetActive(false);
  scene.Steps(1);
  scene.AskB();  // the framework is still checking: B waits for the same check
  EXPECT_TRUE(scene.answersB.empty());
  // Five steps are more than the two frames that remain of the check.
  scene.Steps(5);
  EXPECT_TRUE(scene.answersA.empty()) << "the routine ended with its caller";
  EXPECT_EQ(scene.answersB, std::vector<bool>{true});
  EXPECT_EQ(scene.checker->isSupported(), true);
  // Reactivating the object does not revive a routine that ended, so a caller that still wants the
  // answer has to ask again.
  scene.callerA->object().SetActive(true);
  scene.Steps(2);
  EXPECT_TRUE(scene.answersA.empty()) << "never resumed";
}

TEST(ArSupportCheckerTest, AnUndecidedCheckerAsksAgainWhenTheLastAskerLeftBeforeTheAnswer) {
  CheckScene scene(DeviceAvailability::Unsupported, 2);
  scene.AskA();
  scene.callerA->object().SetActive(false);
  // The answer is stored by a caller's routine and not by the checker alone. With no routine left,
  // it stays empty although the framework has finished after two frames.
  scene.Steps(4);  // the framework finished; nobody wrote the answer
  EXPECT_EQ(scene.checker->isSupported(), std::nullopt);
  scene.AskB();  // reads the framework's state, which is known now
  // No step runs after the question, so the answer came within the start itself. The same routine
  // also stored it, as the next check shows.
  EXPECT_EQ(scene.answersB, std::vector<bool>{false});
  EXPECT_EQ(scene.checker->isSupported(), false);
  EXPECT_TRUE(scene.answersA.empty());
}

}  // namespace
