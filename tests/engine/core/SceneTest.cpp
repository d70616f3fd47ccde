/*
 * Follows objects through a scene change, a failed load and the end of the runtime. Two registered
 * scenes build two tracked objects each, whose components append to a journal; a test routine
 * writes to the same journal, so one list shows hooks and routine in their relative order.
 * Asynchronous loads return an operation that a routine can await, and Step carries them out.
 * Objects handed to DontDestroyOnLoad outlive the scene they were made in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {

struct Tracker : Component {
  // Filled in after AddComponent returns. That is early enough because Tracker overrides neither
  // Awake nor OnEnable, the hooks that can run inside that call; an override of either would find
  // this still null.
  std::vector<std::string>* journal = nullptr;
  std::string label;
  void OnDisable() override { journal->push_back(label + ".OnDisable"); }
  void OnDestroy() override { journal->push_back(label + ".OnDestroy"); }
  void Start() override { journal->push_back(label + ".Start"); }
};

// Has no hooks of its own; it is there to own the routines that the tests start.
struct Loader : Component {};

struct SceneFixture : ::testing::Test {
  std::vector<std::string> journal;  // outlives the runtime
  Runtime rt;
  void SetUp() override {
    for (std::string name : {"First", "Second"}) {
      // The name is captured by value because the builder runs at LoadScene, long after the loop
      // variable is gone.
      rt.RegisterScene(name, [this, name](Runtime& r, Scene&) {
        for (std::string n : {name + "1", name + "2"}) {
          auto& t = r.CreateObject(n).AddComponent<Tracker>();
          t.journal = &journal;
          t.label = n;
        }
      });
    }
  }
};

}  // namespace

TEST_F(SceneFixture, SingleLoadKeepsPersistentObjectsAndRaisesBothNotifications) {
  rt.LoadScene("First");
  auto& keeper = rt.CreateObject("Keeper");
  auto& loader = keeper.AddComponent<Loader>();
  // The routine must live on past the unloading of "First", so its component sits on an object
  // that survives the change.
  rt.DontDestroyOnLoad(&keeper);

  std::vector<std::string> notes;
  rt.activeSceneChanged.AddListener([&](SceneInfo old, SceneInfo now) {
    notes.push_back("active " + old.name + "->" + now.name);
    EXPECT_NE(rt.Find("Second1"), nullptr) << "the new scene is built before the notifications";
  });
  rt.sceneLoaded.AddListener([&](SceneInfo s, LoadSceneMode) { notes.push_back("loaded " + s.name); });

  AsyncOperationPtr seen;
  // A coroutine reaches its captures through the lambda object, so load has to stay alive until
  // the routine has finished.
  auto load = [&](Loader*) -> Routine {
    auto op = rt.LoadSceneAsync("Second");
    EXPECT_FALSE(op->isDone);
    co_await op;
    // Stays null if the routine is never resumed, which the assertion after the Step detects.
    seen = op;
    journal.push_back("routine resumed");
  };
  loader.StartRoutine(load(&loader));
  rt.Step(0.1);  // the load completes in a later frame than the request
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->isDone);
  EXPECT_FLOAT_EQ(seen->progress, 1.0f);
  EXPECT_EQ(notes, (std::vector<std::string>{"active First->Second", "loaded Second"}));
  EXPECT_EQ(rt.activeScene()->name(), "Second");
  EXPECT_EQ(rt.Find("First1"), nullptr);
  EXPECT_NE(rt.Find("Keeper"), nullptr);
  // Unload: every OnDisable before any OnDestroy; the awaiting routine resumes
  // before any Start of the new objects.
  auto begin = std::find(journal.begin(), journal.end(), "First1.OnDisable");
  // Anything written before the unload, such as a Start from the first scene, is cut off here.
  ASSERT_NE(begin, journal.end());
  std::vector<std::string> tail(begin, journal.end());
  std::vector<std::string> expected = {"First1.OnDisable", "First2.OnDisable", "First1.OnDestroy",
                                       "First2.OnDestroy", "routine resumed"};
  // Compares five entries and leaves open whether the new objects' Starts come in this frame;
  // after one more Step they must have run.
  EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + 5), expected);
  rt.Step(0.1);
  EXPECT_EQ(journal.back(), "Second2.Start");
}

TEST_F(SceneFixture, UnknownSceneFailsTheOperationAndTheAwaitingRoutineReceivesTheError) {
  LogCapture log;
  rt.LoadScene("First");
  auto& loader = rt.CreateObject("L").AddComponent<Loader>();
  std::string received;
  auto load = [&](Loader*) -> Routine {
    try {
      // The failure surfaces as an exception at the co_await. If the routine were never resumed,
      // the string would stay empty and the search for "Nowhere" would fail.
      co_await rt.LoadSceneAsync("Nowhere");
    } catch (const std::exception& e) {
      received = e.what();
    }
  };
  loader.StartRoutine(load(&loader));
  rt.Step(0.1);
  EXPECT_NE(received.find("Nowhere"), std::string::npos);
  EXPECT_EQ(rt.activeScene()->name(), "First") << "a failed load leaves the scene";
  EXPECT_NE(rt.Find("First1"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Nowhere"));
}

TEST_F(SceneFixture, FindsSearchLoadedScenesThenThePersistentScene) {
  rt.LoadScene("First");
  auto& keeper = rt.CreateObject("Keeper");
  // The label may stay empty, but the journal is needed: the tear-down hooks write through it.
  keeper.AddComponent<Tracker>().journal = &journal;
  rt.DontDestroyOnLoad(&keeper);
  auto all = rt.FindObjectsOfType<Tracker>();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->object().name(), "First1");
  // Keeper was created while "First" was active, yet it comes last because the move put it in the
  // persistent scene.
  EXPECT_EQ(all[2]->object().name(), "Keeper");
}

TEST(Runtime, DestroyingTheRuntimeRunsEveryDisableThenEveryDestroy) {
  std::vector<std::string> journal;
  {
    // The inner block ends the runtime's life before the journal is checked. No frame runs, so no
    // Start appears.
    Runtime rt;
    for (std::string n : {"X", "Y"}) {
      auto& t = rt.CreateObject(n).AddComponent<Tracker>();
      t.journal = &journal;
      t.label = n;
    }
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"X.OnDisable", "Y.OnDisable", "X.OnDestroy", "Y.OnDestroy"}));
}
