/*
 * Drives coroutine routines, named delayed calls and background jobs through a Runtime whose clock
 * moves only when a test calls Step or RunFor. StartRoutine runs a body up to its first co_await,
 * and later frames resume it once its wait is over. Delayed calls take another path: a component
 * registers a method under a name, and Invoke queues that name with a delay. The tests record what
 * ran in vectors and counters, then check the order, the frame, and what stops the work: a handle,
 * an inactive owner, destruction, a cancel or an exception.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {

// Test component that gives routines a place to log their steps and offers two methods callable by
// name. The names are registered in Awake, so they are ready for Invoke as soon as AddComponent
// returns.
class Host : public Component {
 public:
  std::vector<std::string> steps;
  int fired = 0;
  int firedWith = -1;
  void Awake() override {
    RegisterMethod("Fire", [this] { ++fired; });
    RegisterMethod("FireWith", std::function<void(int)>([this](int v) { firedWith = v; }));
  }
};

// Gives each test a fresh Runtime with one active Host in it. The raw pointers refer to things the
// runtime holds, so host must not be used after obj is destroyed.
struct RoutineFixture : ::testing::Test {
  Runtime rt;
  SceneObject* obj = nullptr;
  Host* host = nullptr;
  void SetUp() override {
    obj = &rt.CreateObject("Host");
    host = &obj->AddComponent<Host>();
  }
  void Frames(int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i) rt.Step(dt);
  }
};

// Has no end of its own, so a test can tell that something else stopped it. The text "first" is
// logged before any wait, and *resumed then grows by one per resumption. Both pointers are kept
// across frames, so what they point to must outlive the routine.
Routine Counter(Host* h, int* resumed) {
  h->steps.push_back("first");
  for (;;) {
    co_await NextFrame{};
    ++*resumed;
  }
}

}  // namespace

TEST_F(RoutineFixture, StartRunsTheFirstStepInsideTheCallAndAFinishedOneIsDoneAtReturn) {
  int resumed = 0;
  auto handle = host->StartRoutine(Counter(host, &resumed));
  EXPECT_EQ(host->steps, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(handle.IsRunning());

  // Host comes in as a parameter because a coroutine copies its parameters into its own frame,
  // whereas lambda captures stay in the closure object.
  auto immediate = [](Host* h) -> Routine {
    h->steps.push_back("whole body");
    co_return;
  };
  auto done = host->StartRoutine(immediate(host));
  EXPECT_EQ(host->steps.back(), "whole body");
  EXPECT_FALSE(done.IsRunning());
}

TEST_F(RoutineFixture, OwnerGoingInactiveEndsItsRoutinesForGood) {
  int resumed = 0;
  auto handle = host->StartRoutine(Counter(host, &resumed));
  Frames(3);
  EXPECT_EQ(resumed, 3);
  obj->SetActive(false);
  // No Step lies between SetActive and this check, so the routine has to end inside the SetActive
  // call.
  EXPECT_FALSE(handle.IsRunning());
  Frames(3);
  obj->SetActive(true);
  Frames(3);
  EXPECT_EQ(resumed, 3) << "a stopped routine never resumes";
}

TEST_F(RoutineFixture, StopByHandleAndStopAll) {
  int a = 0, b = 0;
  auto ha = host->StartRoutine(Counter(host, &a));
  host->StartRoutine(Counter(host, &b));
  rt.Step(0.1);
  // Both counters stand at 1 here. The next step moves only b, to 2, which shows that a handle
  // stops its own routine and not its siblings.
  ha.Stop();
  rt.Step(0.1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  host->StopAllRoutines();
  rt.Step(0.1);
  EXPECT_EQ(b, 2);
}

TEST_F(RoutineFixture, RoutineThatDeactivatesItsOwnerFinishesThatStepOnly) {
  auto self = [](Host* h) -> Routine {
    co_await NextFrame{};
    // The owner goes inactive while this routine is running, so the stop may not cut the body
    // short: it runs on to the next co_await and is not resumed from there.
    h->object().SetActive(false);
    h->steps.push_back("after deactivation, same step");
    co_await NextFrame{};
    h->steps.push_back("never");
  };
  host->StartRoutine(self(host));
  Frames(3);
  EXPECT_EQ(host->steps, (std::vector<std::string>{"after deactivation, same step"}));
}

TEST(Routine, StartingOnAnInactiveDisabledOrDestroyedComponentDoesNothingAndLogs) {
  struct Case {
    const char* what;
    void (*makeUnfit)(Runtime&, SceneObject&, Host&);
  };
  // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
  const Case cases[] = {
      {"inactive object", [](Runtime&, SceneObject& o, Host&) { o.SetActive(false); }},
      {"inactive parent", [](Runtime& r, SceneObject& o, Host&) {
         auto& parent = r.CreateObject("Parent");
         o.SetParent(&parent);
         parent.SetActive(false);
       }},
      {"disabled component of an active object", [](Runtime&, SceneObject&, Host& h) { h.SetEnabled(false); }},
      {"object destroyed this frame", [](Runtime& r, SceneObject& o, Host&) { r.Destroy(&o); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Runtime rt;
    auto& obj = rt.CreateObject("Host");
    auto& host = obj.AddComponent<Host>();
    c.makeUnfit(rt, obj, host);
    // Capturing starts after makeUnfit, so the single error counted below comes from StartRoutine.
    LogCapture log;
    int resumed = 0;
    // Calling Counter only creates the coroutine; its body waits for StartRoutine. That is why a
    // refused start leaves steps empty.
    auto handle = host.StartRoutine(Counter(&host, &resumed));
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(host.steps.empty()) << "the body never ran";
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
    // it must not come alive once the component is fit again
    obj.SetActive(true);
    // Obj and host are touched only before the first Step. After it just the local counter is
    // read, because in the destroyed case the component may be gone.
    host.SetEnabled(true);
    for (int i = 0; i < 3; ++i) rt.Step(0.1);
    EXPECT_EQ(resumed, 0);
  }
}

// The component is switched off before it was ever enabled. Cleanup that relied on a matching
// OnEnable would miss this routine, and it would start counting again once the object is
// reactivated.
TEST(Routine, OneStartedInAwakeEndsWhenItsObjectGoesInactiveBeforeItsOnEnable) {
  struct EarlyStarter : Host {
    int resumed = 0;
    void Awake() override {
      StartRoutine(Counter(this, &resumed));
      object().SetActive(false);  // before this component's OnEnable
    }
  };
  Runtime rt;
  auto& obj = rt.CreateObject("Host");
  auto& early = obj.AddComponent<EarlyStarter>();
  // AddComponent has just returned and no frame has run, so Awake and the routine's first step
  // both happened inside that call.
  EXPECT_EQ(early.steps, (std::vector<std::string>{"first"})) << "Awake may start a routine";
  for (int i = 0; i < 3; ++i) rt.Step(0.1);
  obj.SetActive(true);
  for (int i = 0; i < 3; ++i) rt.Step(0.1);
  EXPECT_EQ(early.resumed, 0);
}

TEST_F(RoutineFixture, WaitsResumeInTheFirstFrameAtOrPastTheirTime) {
  // A wait of d begun at t resumes in the first frame whose time is >= t + d.
  struct Case {
    const char* what;
    std::function<Routine(Host*)> body;
    int framesBefore;  // frames (0.1 s each) that must not resume it
  };
  auto seconds = [](Host* h) -> Routine {
    co_await WaitSeconds{0.5};
    h->steps.push_back("done");
  };
  auto frame = [](Host* h) -> Routine {
    co_await NextFrame{};
    h->steps.push_back("done");
  };
  int flag = 0;
  // This body reads flag through its capture, so the closure must outlive the routine. The copy in
  // the case table does, since the range-for keeps the temporary vector until the loop ends.
  auto until = [&flag](Host* h) -> Routine {
    co_await WaitUntil{[&flag] { return flag >= 3; }};
    h->steps.push_back("done");
  };
  // With 0.1 s frames the 0.5 s wait sits through 0.1 to 0.4 and resumes in the fifth frame. The
  // flag is raised just before each step, so the condition fails at 1 and 2 and holds in the third
  // frame.
  for (auto& c : std::vector<Case>{{"0.5 s", seconds, 4}, {"one frame", frame, 0}, {"until 3", until, 2}}) {
    SCOPED_TRACE(c.what);
    host->steps.clear();
    flag = 0;
    host->StartRoutine(c.body(host));
    for (int i = 0; i < c.framesBefore; ++i) {
      ++flag;
      rt.Step(0.1);
      EXPECT_TRUE(host->steps.empty()) << "frame " << i;
    }
    ++flag;
    rt.Step(0.1);
    EXPECT_EQ(host->steps.size(), 1u);
  }
}

TEST_F(RoutineFixture, ScaledWaitsFollowTimeScaleAndRealWaitsDoNot) {
  auto scaled = [](Host* h) -> Routine {
    co_await WaitSeconds{1};
    h->steps.push_back("scaled");
  };
  auto real = [](Host* h) -> Routine {
    co_await WaitRealSeconds{1};
    h->steps.push_back("real");
  };
  host->StartRoutine(scaled(host));
  host->StartRoutine(real(host));
  // At scale 0 the 2 s run advances real time only. The scaled wait gains nothing from it and
  // still needs its full second after the scale returns to 1.
  rt.SetTimeScale(0);
  rt.RunFor(2.0);
  EXPECT_EQ(host->steps, (std::vector<std::string>{"real"}));
  rt.SetTimeScale(1);
  rt.RunFor(1.0);
  EXPECT_EQ(host->steps, (std::vector<std::string>{"real", "scaled"}));
}

TEST_F(RoutineFixture, EndOfFrameAndWaitingForAnotherRoutine) {
  std::vector<std::string> order;
  struct Late : Component {
    std::vector<std::string>* order;
    void LateUpdate() override { order->push_back("LateUpdate"); }
  };
  obj->AddComponent<Late>().order = &order;
  auto child = [](std::vector<std::string>* o) -> Routine {
    co_await WaitSeconds{0.2};
    o->push_back("child done");
  };
  // The closure holds child by reference and is itself read when the routine resumes, so both
  // lambdas must stay alive until the child has been started.
  auto parent = [&child](std::vector<std::string>* o) -> Routine {
    co_await WaitEndOfFrame{};
    o->push_back("end of frame");
    co_await child(o);
    o->push_back("parent after child");
  };
  // Started outside a frame, the routine waits for the end of the first Step, which comes after
  // that frame's LateUpdate.
  host->StartRoutine(parent(&order));
  rt.Step(0.1);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], "LateUpdate");
  EXPECT_EQ(order[1], "end of frame");
  rt.RunFor(0.5, 0.1);
  auto childAt = std::find(order.begin(), order.end(), "child done");
  ASSERT_NE(childAt, order.end());
  // The next entry must be the parent's. If the parent resumed a frame later, a LateUpdate entry
  // would stand between the two.
  EXPECT_EQ(*(childAt + 1), "parent after child");
}

TEST_F(RoutineFixture, ThrowingRoutineIsLoggedAndEnds) {
  LogCapture log;
  auto bad = [](Host*) -> Routine {
    // Waiting first makes the exception surface during Step rather than in StartRoutine, so it is
    // the frame loop that has to contain it.
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
  };
  auto h = host->StartRoutine(bad(host));
  rt.Step(0.1);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "routine failed"));
}

TEST_F(RoutineFixture, DelayedCallsRunWhileInactiveAndAreDroppedOnDestroy) {
  host->Invoke("Fire", 0.3f);
  EXPECT_TRUE(host->IsInvoking("Fire"));
  obj->SetActive(false);
  // Scaled time reaches 0.2 here, short of the 0.3 delay. The second run takes it to 0.4, and the
  // call fires with the object still inactive.
  rt.RunFor(0.2, 0.1);
  EXPECT_EQ(host->fired, 0);
  rt.RunFor(0.2, 0.1);
  EXPECT_EQ(host->fired, 1) << "fires on scaled time although the component is inactive";
  EXPECT_FALSE(host->IsInvoking());

  obj->SetActive(true);
  host->Invoke("Fire", 0.1f);
  host->Invoke("FireWith", 0.1f);
  host->CancelInvoke("FireWith");
  EXPECT_TRUE(host->IsInvoking());
  EXPECT_FALSE(host->IsInvoking("FireWith"));
  // The raw host pointer dangles after DestroyImmediate, whereas a Ref can still be tested and
  // reads as empty.
  Ref<Host> ref(host);
  rt.DestroyImmediate(obj);
  EXPECT_FALSE(ref);
  rt.RunFor(0.5, 0.1);  // would crash or count if the call survived
  EXPECT_EQ(rt.FindObjectsOfType<Host>().size(), 0u);
}

TEST_F(RoutineFixture, InvokeOfAnUnregisteredNameLogsAndDoesNothing) {
  LogCapture log;
  host->Invoke("Nope", 0);
  // Nothing is pending and the error is already logged without a Step, so the name is looked up
  // when Invoke is called, not when the call falls due.
  EXPECT_FALSE(host->IsInvoking());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Nope"));
}

TEST_F(RoutineFixture, CancelInvokeDropsEveryPendingCall) {
  host->Invoke("Fire", 0.1f);
  host->Invoke("Fire", 0.2f);
  host->CancelInvoke();
  // Runs well past both due times, so a call that survived the cancel would show up in fired.
  rt.RunFor(0.5, 0.1);
  EXPECT_EQ(host->fired, 0);
}

TEST(DelayedCalls, ACallDueInTheSameFrameReadsAsPendingAndCanBeCancelledByAnEarlierOne) {
  struct Case {
    const char* what;
    void (*cancel)(Host&);
  };
  const Case cases[] = {
      {"by name", [](Host& h) { h.CancelInvoke("Fire"); }},
      {"all of them", [](Host& h) { h.CancelInvoke(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Runtime rt;
    auto& host = rt.CreateObject("Host").AddComponent<Host>();
    bool sawPending = false, sawAny = false;
    // Check runs while Fire is due in the same frame. If the runtime took all due calls off its
    // list before running them, Fire would no longer read as pending and the cancel would come too
    // late to stop it.
    host.RegisterMethod("Check", [&] {
      sawPending = host.IsInvoking("Fire");
      sawAny = host.IsInvoking();
      c.cancel(host);
    });
    host.Invoke("Check", 0.1f);
    host.Invoke("Fire", 0.1f);  // same time, after Check
    rt.RunFor(0.5, 0.1);
    EXPECT_TRUE(sawPending);
    EXPECT_TRUE(sawAny);
    EXPECT_EQ(host.fired, 0);
    EXPECT_FALSE(host.IsInvoking());
  }
}

TEST(DelayedCalls, RunInDueOrderAndOneAddedWhileTheyRunWaitsForTheNextFrame) {
  Runtime rt;
  auto& host = rt.CreateObject("Host").AddComponent<Host>();
  std::vector<std::string> calls;
  host.RegisterMethod("Late", [&] { calls.push_back("Late"); });
  host.RegisterMethod("Early", [&] {
    calls.push_back("Early");
    // A delay of 0 is due at once, yet the call waits for the next frame. Otherwise a method that
    // queued itself with no delay could keep one frame from ending.
    host.Invoke("Again", 0);
  });
  host.RegisterMethod("Again", [&] { calls.push_back("Again"); });
  host.Invoke("Late", 0.15f);
  host.Invoke("Early", 0.05f);
  // Late was queued first, but Early is due at 0.05 against 0.15, so due time decides the order
  // and not the order of the Invoke calls.
  rt.Step(0.2);  // both due in this one frame
  EXPECT_EQ(calls, (std::vector<std::string>{"Early", "Late"}));
  EXPECT_TRUE(host.IsInvoking("Again"));
  rt.Step(0.1);
  EXPECT_EQ(calls, (std::vector<std::string>{"Early", "Late", "Again"}));
}

TEST_F(RoutineFixture, JobContinuationRunsOnTheMainThreadInALaterFrame) {
  // Atomic because the job may run off the main thread. The plain bool below is enough for the
  // continuation, which runs inside Step.
  std::atomic<bool> workDone{false};
  bool continued = false;
  auto mainThread = std::this_thread::get_id();
  std::thread::id continuationThread;
  rt.RunJob([&] { workDone = true; },
            [&] {
              continued = true;
              continuationThread = std::this_thread::get_id();
            });
  // Waits for the work but not for its continuation, which stays queued until the next Step.
  rt.WaitForJobs();
  EXPECT_TRUE(workDone);
  EXPECT_FALSE(continued);
  rt.Step(0.1);
  EXPECT_TRUE(continued);
  EXPECT_EQ(continuationThread, mainThread);
}
