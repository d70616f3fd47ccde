/*
 * Builds small object trees, lets recording components write the hooks they receive into a list of
 * strings, and compares that list, order included, with the expected one. A scene builder is
 * registered under a name and runs when the scene is loaded; Step then advances one frame. Tests
 * clear the list between phases, so a comparison covers just what happened since. Callbacks
 * attached to hooks let a test destroy an object or throw from inside the runtime's own call. The
 * last tests turn to lookups and to transform arithmetic, which is compared within a tolerance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// Writes "<object>.<hook>" for every hook it receives.
class Recorder : public Component {
 public:
  // The journal is borrowed and still written to in OnDestroy, so it must be declared before the
  // runtime that holds this component.
  explicit Recorder(Journal* j) : _j(j) {}
  // Run after the hook has been noted, so the journal shows the hook even if the callback throws
  // or destroys the object. Empty ones are skipped.
  std::function<void(Recorder&)> onAwake, onEnable, onUpdate;

 protected:
  void Awake() override { Note("Awake"); if (onAwake) onAwake(*this); }
  void OnEnable() override { Note("OnEnable"); if (onEnable) onEnable(*this); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); if (onUpdate) onUpdate(*this); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  // Entries carry the object's name, not the component's, so two recorders on one object write
  // identical lines.
  void Note(const char* hook) { _j->push_back(object().name() + "." + hook); }
  Journal* _j;
};

// Keeps the order of the entries. The dot is part of the suffix, so the whole hook name must
// match: "Enable" would not pick "A.OnEnable".
Journal Only(const Journal& j, const std::string& hook) {
  Journal out;
  for (auto& e : j)
    if (e.ends_with("." + hook)) out.push_back(e);
  return out;
}

// Scene "Test": root A with children B (inactive) and C; each has a Recorder.
struct RuntimeFixture : ::testing::Test {
  Journal j;  // outlives the runtime, whose tear-down still writes to it
  Runtime rt;
  void SetUp() override {
    // Registering only stores the builder. Objects appear when a test loads "Test", so tests that
    // load another scene see none of these.
    rt.RegisterScene("Test", [this](Runtime& r, Scene&) {
      auto& a = r.CreateObject("A");
      a.AddComponent<Recorder>(&j);
      auto& b = r.CreateObject("B", &a);
      b.AddComponent<Recorder>(&j);
      // Switched off while the scene is still being built, before hooks run, so B stays unawoken
      // until a test activates it.
      b.SetActive(false);
      auto& c = r.CreateObject("C", &a);
      c.AddComponent<Recorder>(&j);
    });
  }
};

}  // namespace

TEST_F(RuntimeFixture, BuildingWakesTheActivePartDepthFirstAfterTheTreeIsComplete) {
  std::size_t childrenSeenInAwake = 0;
  rt.RegisterScene("Seen", [&](Runtime& r, Scene&) {
    auto& a = r.CreateObject("A");
    // "Late" is created after this recorder is attached, so a count of 1 proves that Awake waits
    // for the builder to finish; waking inside AddComponent would count 0.
    a.AddComponent<Recorder>(&j).onAwake = [&](Recorder& self) {
      childrenSeenInAwake = self.object().childCount();
    };
    r.CreateObject("Late", &a).AddComponent<Recorder>(&j);
  });
  rt.LoadScene("Seen");
  EXPECT_EQ(childrenSeenInAwake, 1u) << "Awake must see the finished tree";
  // The parent gets both hooks before its child gets either: one walk over the objects, not a pass
  // of Awake followed by a pass of OnEnable.
  EXPECT_EQ(j, (Journal{"A.Awake", "A.OnEnable", "Late.Awake", "Late.OnEnable"}));
}

TEST_F(RuntimeFixture, LifecycleThroughActivationAndDestruction) {
  rt.LoadScene("Test");
  EXPECT_EQ(j, (Journal{"A.Awake", "A.OnEnable", "C.Awake", "C.OnEnable"}));
  j.clear();

  rt.Step(0.1);
  // Loading alone ran no Start. In the first frame the pending Starts all come before the first
  // Update, rather than object by object.
  EXPECT_EQ(j, (Journal{"A.Start", "C.Start", "A.Update", "C.Update"}));
  j.clear();

  auto* a = rt.Find("A");
  auto* b = a->FindChild("B");
  b->SetActive(true);  // first activation wakes it
  EXPECT_EQ(j, (Journal{"B.Awake", "B.OnEnable"}));
  j.clear();

  a->SetActive(false);  // propagates in hierarchy order
  EXPECT_EQ(j, (Journal{"A.OnDisable", "B.OnDisable", "C.OnDisable"}));
  j.clear();
  rt.Step(0.1);
  EXPECT_TRUE(j.empty()) << "inactive objects get no Update";

  a->SetActive(true);
  EXPECT_EQ(j, (Journal{"A.OnEnable", "B.OnEnable", "C.OnEnable"})) << "Awake runs only once";
  j.clear();

  // A Ref follows the object without keeping it alive and turns false once it is gone; the raw
  // pointer must not be dereferenced after the Step below.
  Ref<SceneObject> ref(a);
  rt.Destroy(a);
  EXPECT_TRUE(ref) << "Destroy takes effect at the end of the frame";
  rt.Step(0.1);
  EXPECT_FALSE(ref);
  // The filter drops whatever else the frame wrote, such as Start or Update. The joined list
  // checks the order within each of the two hooks, parent before children, not how the two
  // interleave.
  auto destroyHooks = Only(j, "OnDisable");
  auto d = Only(j, "OnDestroy");
  destroyHooks.insert(destroyHooks.end(), d.begin(), d.end());
  EXPECT_EQ(destroyHooks, (Journal{"A.OnDisable", "B.OnDisable", "C.OnDisable", "A.OnDestroy",
                                   "B.OnDestroy", "C.OnDestroy"}));
  EXPECT_EQ(rt.Find("A"), nullptr);
}

TEST_F(RuntimeFixture, NeverAwokenObjectsGetNoDisableOrDestroyHooks) {
  rt.LoadScene("Test");
  j.clear();
  // FindChild reaches B although it is inactive; Find passes over inactive objects and would
  // return null.
  auto* b = rt.Find("A")->FindChild("B");
  Ref<SceneObject> ref(b);
  rt.DestroyImmediate(b);
  EXPECT_FALSE(ref);
  // Tear-down hooks answer earlier wake-up hooks. B never received Awake, so its removal writes
  // nothing, while the empty Ref shows that it really went.
  EXPECT_TRUE(j.empty());
}

TEST_F(RuntimeFixture, DisabledComponentIsAwokenButNotEnabled) {
  rt.RegisterScene("Disabled", [&](Runtime& r, Scene&) {
    // The enabled flag holds back OnEnable, Start and Update but not Awake. Setting it later runs
    // OnEnable inside the call, and Start waits for the next frame.
    r.CreateObject("D").AddComponent<Recorder>(&j).SetEnabled(false);
  });
  rt.LoadScene("Disabled");
  EXPECT_EQ(j, (Journal{"D.Awake"}));
  j.clear();
  rt.Find("D")->GetComponent<Recorder>()->SetEnabled(true);
  EXPECT_EQ(j, (Journal{"D.OnEnable"}));
  j.clear();
  rt.Step(0.1);
  EXPECT_EQ(j, (Journal{"D.Start", "D.Update"}));
}

TEST_F(RuntimeFixture, ComponentAddedAtRunTimeWakesAtOnceAndStartsNextFrame) {
  rt.LoadScene("Test");
  rt.Step(0.1);
  j.clear();
  auto& late = rt.CreateObject("Late");
  // No scene is being built here, so there is no tree to wait for and both hooks run before
  // AddComponent returns.
  late.AddComponent<Recorder>(&j);
  EXPECT_EQ(j, (Journal{"Late.Awake", "Late.OnEnable"}));
  j.clear();
  rt.Step(0.1);
  // A and C also update in this frame, so only the Start entries are compared.
  EXPECT_EQ(Only(j, "Start"), (Journal{"Late.Start"}));
}

TEST_F(RuntimeFixture, ObjectDestroyedDuringItsWakeUpRunsNoFurtherHooksAndIsNotFound) {
  // "S" holds two recorders and a child "K"; one hook destroys S. Hooks that
  // ran before the destroy are paired with their OnDisable/OnDestroy at the
  // end of the frame; nothing else runs, Start included.
  struct Case {
    const char* what;
    // One flag is set per case; it selects the hook that destroys S.
    bool inFirstAwake, inFirstEnable, inSecondAwake;
    Journal expected;
  };
  // In the third case the first recorder is awake and enabled before the second one's Awake
  // destroys S. Both were awoken but one was enabled, hence two OnDestroy and a single OnDisable.
  // K is never reached.
  const Case cases[] = {
      {"first component's Awake", true, false, false, {"S.Awake", "S.OnDestroy"}},
      {"first component's OnEnable", false, true, false,
       {"S.Awake", "S.OnEnable", "S.OnDisable", "S.OnDestroy"}},
      {"second component's Awake", false, false, true,
       {"S.Awake", "S.OnEnable", "S.Awake", "S.OnDisable", "S.OnDestroy", "S.OnDestroy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so nothing carries over from the one before. The journal is declared
    // first because the runtime's tear-down may still write to it.
    Journal journal;
    Runtime r;
    r.RegisterScene("SelfDestroy", [&](Runtime& rt, Scene&) {
      auto& o = rt.CreateObject("S");
      auto destroy = [&rt](Recorder& self) { rt.Destroy(&self.object()); };
      auto& first = o.AddComponent<Recorder>(&journal);
      auto& second = o.AddComponent<Recorder>(&journal);
      if (c.inFirstAwake) first.onAwake = destroy;
      if (c.inFirstEnable) first.onEnable = destroy;
      if (c.inSecondAwake) second.onAwake = destroy;
      rt.CreateObject("K", &o).AddComponent<Recorder>(&journal);
    });
    r.LoadScene("SelfDestroy");
    // Lookups pass over an object as soon as its destruction has been requested, before a frame
    // has run to carry it out.
    EXPECT_EQ(r.Find("S"), nullptr);
    EXPECT_EQ(r.Find("K"), nullptr);
    EXPECT_EQ(r.FindObjectOfType<Recorder>(), nullptr);
    r.Step(0.1);
    // The destruction is complete after the first frame; the second shows that no late hook
    // follows.
    r.Step(0.1);
    EXPECT_EQ(journal, c.expected);
  }
}

TEST_F(RuntimeFixture, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
  LogCapture log;
  rt.LoadScene("Test");
  // A notes its Update before it throws, so "A.Update" is still listed. "C.Update" after it proves
  // that the exception ended A's hook and not the whole loop.
  rt.Find("A")->GetComponent<Recorder>()->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
  j.clear();
  rt.Step(0.1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
  EXPECT_EQ(Only(j, "Update"), (Journal{"A.Update", "C.Update"}));
}

TEST_F(RuntimeFixture, DestroyImmediateEmptiesReferencesAtOnceEvenFromItsOwnUpdate) {
  rt.LoadScene("Test");
  auto* c = rt.Find("C");
  Ref<SceneObject> ref(c);
  Ref<Recorder> comp(c->GetComponent<Recorder>());
  // The component is removed while its own Update is on the call stack, so the runtime's loop must
  // cope with its current element disappearing.
  comp->onUpdate = [&](Recorder& self) { rt.DestroyImmediate(&self.object()); };
  rt.Step(0.1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(comp);
  // Dereferencing an emptied Ref throws, where a raw pointer would dangle.
  EXPECT_THROW(*comp, std::runtime_error);
}

TEST(Runtime, FindsByTypeTagAndNameRespectActivity) {
  Journal j;
  Runtime rt;
  rt.RegisterScene("S", [&](Runtime& r, Scene&) {
    auto& on = r.CreateObject("On");
    on.SetTag("Player");
    on.AddComponent<Recorder>(&j);
    auto& off = r.CreateObject("Off");
    off.SetTag("Hidden");
    off.AddComponent<Recorder>(&j);
    off.SetActive(false);
  });
  rt.LoadScene("S");
  // Without an argument the type search counts active objects, here 1; passing true adds the
  // inactive one.
  EXPECT_EQ(rt.FindObjectsOfType<Recorder>().size(), 1u);
  EXPECT_EQ(rt.FindObjectsOfType<Recorder>(true).size(), 2u);
  EXPECT_EQ(rt.FindObjectOfType<Component>()->object().name(), "On") << "base classes match";
  EXPECT_NE(rt.FindWithTag("Player"), nullptr);
  EXPECT_EQ(rt.FindWithTag("Hidden"), nullptr);
  EXPECT_EQ(rt.Find("Off"), nullptr);
}

TEST(Transform, ParentPoseComposesAndReparentingKeepsTheWorldPose) {
  Runtime rt;
  auto& parent = rt.CreateObject("P");
  parent.SetLocalPosition({1, 0, 0});
  parent.SetLocalEulerAngles({0, 90, 0});
  auto& child = rt.CreateObject("C", &parent);
  // The parent's quarter turn about y carries the local (0, 0, 1) to (1, 0, 0); adding its
  // position (1, 0, 0) gives (2, 0, 0).
  child.SetLocalPosition({0, 0, 1});  // forward of the parent is +x
  Vec3 p = child.position();
  EXPECT_NEAR(p.x, 2, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  // The second argument keeps the world pose, so the child has to take over the parent's offset
  // and turn as its own local values.
  child.SetParent(nullptr, true);
  EXPECT_NEAR(child.position().x, 2, 1e-5);
  EXPECT_NEAR(Angle(child.rotation(), Quat::Euler({0, 90, 0})), 0, 1e-3);

  auto& looker = rt.CreateObject("L");
  // Seen from the origin the target lies straight behind. Up must stay +y, so the object turns
  // round instead of pitching over.
  looker.LookAt({0, 0, -5});
  EXPECT_NEAR(looker.forward().z, -1, 1e-5);
  EXPECT_NEAR(looker.up().y, 1, 1e-5);
}

TEST(Transform, EulerAnglesReadBackInTheSameOrder) {
  // Equality needs the same axis order both ways and angles reported from 0 up to 360: 350 must
  // not come back as -10, nor 270 as -90.
  for (Vec3 e : {Vec3{10, 20, 30}, Vec3{350, 45, 5}, Vec3{0, 270, 0}}) {
    Vec3 back = Quat::Euler(e).EulerAngles();
    EXPECT_NEAR(back.x, e.x, 1e-3);
    EXPECT_NEAR(back.y, e.y, 1e-3);
    EXPECT_NEAR(back.z, e.z, 1e-3);
  }
}
