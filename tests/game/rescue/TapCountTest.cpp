// The tap-count interactions of the fangtooth, boxfish, octopus, crab and
// marlin/seahorse: pieces stacked one behind the other on the same spot, so
// each removed piece lets the next tap's ray through to the one behind, and
// the animal's body behind them all.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/ParticleEmitter.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/rescue/AnoplogasterController.h"
#include "game/rescue/AnoplogasterCounter.h"
#include "game/rescue/CrabController.h"
#include "game/rescue/Marlin_Seahorse_Controller.h"
#include "game/rescue/OctopusInteractionController.h"
#include "game/rescue/RubbishBehavior.h"
#include "game/rescue/YellowBoxfishController.h"
#include "tests/game/rescue/RescueScene.h"

using namespace kelvorn;
using namespace rescue_test;
using engine::SceneObject;

namespace {

// What a case's component exposes to the test.
struct Rig {
  // The crab and the marlin leave this empty. Calling an empty std::function throws, so the tests
  // check it first.
  std::function<int()> counter;     // empty: the component counts nothing
  SceneObject* hint = nullptr;      // the crab's tempObj
};

using Attach = std::function<Rig(engine::Runtime& r, SceneObject& root, engine::anim::Animator& animal)>;

struct Stack {
  SceneObject* root = nullptr;
  SceneObject* body = nullptr;
  std::vector<SceneObject*> pieces;  // front first
  Rig rig;
};

// Pieces are 0.1 apart in depth and 0.05 thick, so their boxes do not overlap and the ray meets
// them in index order. With the octopus's 19 pieces the last lies at z = -3 + 1.8 = -1.2, still in
// front of the body.
SceneObject& Piece(engine::Runtime& r, SceneObject& parent, int i, bool leaking) {
  auto& p = r.CreateObject("Rubbish" + std::to_string(i + 1), &parent);
  p.SetTag("rubbish");
  p.SetPosition({0, 0, -3.0f + 0.1f * float(i)});  // the front piece is nearest the camera
  p.AddComponent<engine::BoxCollider>().size = {1, 1, 0.05f};
  p.AddComponent<engine::anim::Animator>().controller = HoldsPlay();
  p.AddComponent<engine::AudioSource>().clip = Clip("Crunch");
  p.AddComponent<RubbishBehavior>();
  if (leaking) {
    auto& leak = r.CreateObject("Leak", &p);
    leak.AddComponent<engine::ParticleEmitter>();
  }
  return p;
}

// attach runs once the body, the animator and the pieces exist, so a component can be wired to
// them. No frame is run here: a caller can still change tags or components before the first one,
// and must step the scene itself.
Stack Build(RescueScene& s, int pieces, const Attach& attach, bool leaking = false) {
  Stack st;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("Animal");
    st.root = &root;
    st.body = &r.CreateObject("Body", &root);
    st.body->AddComponent<engine::BoxCollider>().size = {6, 6, 0.2f};
    auto& animator = root.AddComponent<engine::anim::Animator>();
    animator.controller = HoldsPlay();
    for (int i = 0; i < pieces; ++i) st.pieces.push_back(&Piece(r, root, i, leaking));
    st.rig = attach(r, root, animator);
    return &root;
  });
  return st;
}

/* ---- the components, attached the way their templates attach them ---- */

Rig AttachAnoplogaster(engine::Runtime&, SceneObject& root, engine::anim::Animator&) {
  auto& c = root.AddComponent<AnoplogasterController>();  // finds its animator itself
  return {[&c] { return c.counter; }};
}
Rig AttachBoxfish(engine::Runtime&, SceneObject& root, engine::anim::Animator& animal) {
  auto& c = root.AddComponent<YellowBoxfishController>();
  c.yellowBoxfishAnimator = &animal;
  return {[&c] { return c.counter; }};
}
Rig AttachOctopus(engine::Runtime&, SceneObject& root, engine::anim::Animator& animal) {
  auto& c = root.AddComponent<OctopusInteractionController>();
  c.octopusAnim = &animal;
  return {[&c] { return c.counter; }};
}
// The crab offers no count to read, so its Rig carries the hint object instead, which the test
// expects to be inactive from the first hit on.
Rig AttachCrab(engine::Runtime& r, SceneObject& root, engine::anim::Animator& animal) {
  auto& c = root.AddComponent<CrabController>();
  c.crabAnimator = &animal;
  auto& hint = r.CreateObject("TapHint", &root);
  c.tempObj = &hint;
  Rig rig;
  rig.hint = &hint;
  return rig;
}
Rig AttachMarlin(engine::Runtime&, SceneObject& root, engine::anim::Animator&) {
  root.AddComponent<Marlin_Seahorse_Controller>();
  return {};
}

struct Case {
  const char* what;
  Attach attach;
  int pieces;
  std::vector<int> playsAt;  // the hits (1-based) at which the animal's "play" is set
};

// Where there is a threshold, the stack is one piece taller (4 for 3, 19 for 18), so the last hit
// shows that the animation is not set again. The table is a local static, built on the first call
// and shared by the tests.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"fangtooth: its own animation at the 3rd", AttachAnoplogaster, 4, {3}},
      {"boxfish: the fish's animation at the 3rd", AttachBoxfish, 4, {3}},
      {"octopus: at exactly the 18th, not again at the 19th", AttachOctopus, 19, {18}},
      {"crab: at every piece", AttachCrab, 2, {1, 2}},
      {"marlin and seahorse: removal only", AttachMarlin, 3, {}},
  };
  return cases;
}

void TapAt(RescueScene& s, engine::Vec2 at) {
  s.input().Tap(at);
  s.Steps(2);
}

// Both signs matter: the trigger shows that the piece's animation was asked for, the disabled
// collider that the next ray can pass to the piece behind.
bool Removed(SceneObject* piece) {
  return RescueScene::Fired(piece) && !piece->GetComponent<engine::BoxCollider>()->enabled();
}

TEST(TapCount, EachTapRemovesTheFrontPieceAndTheThresholdFiresOnce) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    RescueScene s;
    s.AnswerArQuestion();
    Stack st = Build(s, c.pieces, c.attach);
    s.Steps(1);
    const auto at = s.ScreenPoint(*st.root);

    for (int hit = 1; hit <= c.pieces; ++hit) {
      SCOPED_TRACE("hit " + std::to_string(hit));
      // Clears what the previous hit left, so that Fired below speaks of this hit alone. Otherwise
      // the fangtooth's play from hit 3 would still be seen at hit 4.
      RescueScene::Rearm(st.root);
      TapAt(s, at);
      SceneObject* piece = st.pieces[std::size_t(hit - 1)];
      EXPECT_TRUE(Removed(piece)) << "the front piece: sound, play, collider off";
      if (hit < c.pieces) {
        EXPECT_FALSE(RescueScene::Fired(st.pieces[std::size_t(hit)])) << "the one behind waits";
      }
      // Equal to hit, not just above zero: a tap that went through two pieces would play two
      // sounds.
      EXPECT_EQ(s.audio->Count("Crunch"), hit);
      if (st.rig.counter) {
        EXPECT_EQ(st.rig.counter(), hit);
      }
      const bool plays = std::find(c.playsAt.begin(), c.playsAt.end(), hit) != c.playsAt.end();
      EXPECT_EQ(RescueScene::Fired(st.root), plays);
      if (st.rig.hint) {
        EXPECT_FALSE(st.rig.hint->activeSelf());
      }
    }

    // Every piece gone: the ray reaches the body, which is no rubbish.
    RescueScene::Rearm(st.root);
    TapAt(s, at);
    EXPECT_EQ(s.audio->Count("Crunch"), c.pieces);
    if (st.rig.counter) {
      EXPECT_EQ(st.rig.counter(), c.pieces);
    }
    EXPECT_FALSE(RescueScene::Fired(st.root));
    EXPECT_FALSE(RescueScene::Fired(s.take2d)) << "none of these reveals Take itself";
  }
}

TEST(TapCount, OnlyTheBeganFrameOfTheFirstFingerOnRubbishCounts) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    RescueScene s;
    s.AnswerArQuestion();
    Stack st = Build(s, c.pieces, c.attach);
    s.Steps(1);
    const auto at = s.ScreenPoint(*st.root);

    // Held and dragged over the stack: one piece, however long it stays.
    s.Down(at);
    s.Wiggle(at, 20);
    s.Up(at);
    EXPECT_TRUE(Removed(st.pieces[0]));
    EXPECT_FALSE(RescueScene::Fired(st.pieces[1]));
    EXPECT_EQ(s.audio->Count("Crunch"), 1);

    // A second finger tapping while the first rests counts nothing.
    const auto aside = s.ScreenPoint(*st.body) + engine::Vec2{0, 400};
    // Finger 0 goes down first and comes up last, so the tap by finger 1 falls wholly inside that
    // touch and is at no time the first finger.
    s.Down(aside, 0);
    s.Down(at, 1);
    s.Up(at, 1);
    s.Up(aside, 0);
    EXPECT_FALSE(RescueScene::Fired(st.pieces[1]));
    if (st.rig.counter) {
      EXPECT_EQ(st.rig.counter(), 1);
    }
  }
}

TEST(TapCount, OnlyTheExactTagWithARubbishBehaviorCounts) {
  struct Kind {
    const char* what;
    const char* tag;
    bool behavior;
    bool counts;
  };
  const Kind kinds[] = {
      {"tag rubbish", "rubbish", true, true},
      {"tag in capitals", "Rubbish", true, false},
      {"a longer tag", "rubbish2", true, false},
      {"rubbish without its behavior: reported, not counted", "rubbish", false, false},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    RescueScene s;
    s.AnswerArQuestion();
    // The octopus suits this test: it exposes a count, and its threshold of 18 is far beyond the
    // single tap.
    Stack st = Build(s, 1, AttachOctopus);
    SceneObject* piece = st.pieces[0];
    piece->SetTag(k.tag);
    // Removed before the first frame, so the tap meets a piece that has the right tag and a
    // collider but no RubbishBehavior.
    if (!k.behavior) s.rt.DestroyImmediate(piece->GetComponent<RubbishBehavior>());
    s.Steps(1);
    TapAt(s, s.ScreenPoint(*piece));
    EXPECT_EQ(st.rig.counter(), k.counts ? 1 : 0);
    EXPECT_EQ(RescueScene::Fired(piece), k.counts);
    // k.tag is a const char*, so the other side is a std::string to compare text and not
    // addresses. The name Rubbish1 comes from Piece, which numbers from 1.
    EXPECT_EQ(s.log.Contains("Rubbish1 has no RubbishBehavior."), k.tag == std::string("rubbish") && !k.behavior);
  }
}

TEST(TapCount, TheBoxfishStopsTheLeakOfTheTappedPieceOnly) {
  RescueScene s;
  s.AnswerArQuestion();
  Stack st = Build(s, 3, AttachBoxfish, true);
  s.Steps(1);
  // Searches below one piece, because the three leaks share the name Leak.
  auto leak = [&](int i) { return st.pieces[std::size_t(i)]->FindChild("Leak")->GetComponent<engine::ParticleEmitter>(); };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(leak(i)->isEmitting());

  TapAt(s, s.ScreenPoint(*st.root));
  EXPECT_FALSE(leak(0)->isEmitting());
  EXPECT_TRUE(leak(1)->isEmitting());
  EXPECT_TRUE(leak(2)->isEmitting());
  TapAt(s, s.ScreenPoint(*st.root));
  EXPECT_FALSE(leak(1)->isEmitting());
  EXPECT_TRUE(leak(2)->isEmitting());
}

/* ---- the fangtooth's stored count ---- */

struct Counted {
  engine::SceneObject* object = nullptr;
  AnoplogasterCounter* counter = nullptr;
};

// A piece whose removal animation reports to its counter at its end.
Counted CountedPiece(RescueScene& s, const std::string& key, int quantity) {
  // Unlike Piece, this object has a working state change: play moves it from Lying to Removed,
  // whose 0.5 s clip calls CheckCounter at its last moment. The counter sits on the same object as
  // the Animator that raises the event.
  Counted c;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& o = r.CreateObject("Rubbish");
    auto clip = std::make_shared<engine::anim::AnimationClip>(0.5f);
    clip->AddEvent(0.5f, "CheckCounter", 0);
    engine::anim::ControllerBuilder b;
    b.Trigger("play");
    b.State("Lying").Default();
    b.State("Removed", clip);
    b.Transition("Lying", "Removed").When("play");
    o.AddComponent<engine::anim::Animator>().controller = b.Build();
    c.counter = &o.AddComponent<AnoplogasterCounter>();
    c.counter->counterName = key;
    c.counter->rubbishQuantity = quantity;
    c.object = &o;
    return &o;
  });
  return c;
}

TEST(AnoplogasterCounter, CountsStoredRemovalsAndStartsOverWhenFull) {
  struct Row {
    const char* what;
    std::optional<int> stored;
    // The log shows the count before it starts over: with 2 stored and a quantity of 3 it shows 3,
    // while the store gets 0.
    int logged;
    // Starting over depends on equality with the quantity: 7 becomes 8, not 0, although both are
    // above 3.
    int after;
  };
  const Row rows[] = {
      {"nothing stored reads as 0", std::nullopt, 1, 1},
      {"from 0", 0, 1, 1},
      {"one short of full", 1, 2, 2},
      {"the full count starts over", 2, 3, 0},
      {"past full (another quantity before) keeps counting", 7, 8, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RescueScene s;
    if (row.stored) s.rt.prefs().SetInt("AnoplogasterRubbish", *row.stored);
    Counted c = CountedPiece(s, "AnoplogasterRubbish", 3);
    // Called directly, without the animation. The argument is not the amount added: with 5 passed,
    // a stored 1 still becomes 2.
    c.counter->CheckCounter(5);
    // The field keeps the value read from the store; the increased count shows up in the log and
    // the store instead.
    EXPECT_EQ(c.counter->counter, row.stored.value_or(0));
    EXPECT_EQ(s.log.Count("counter:  " + std::to_string(row.logged)), 1);
    EXPECT_EQ(s.rt.prefs().GetInt("AnoplogasterRubbish", -1), row.after);
    EXPECT_TRUE(s.rt.prefs().HasKey("AnoplogasterRubbish")) << "the key stays";
  }
}

TEST(AnoplogasterCounter, RemovalAnimationsAdvanceOneCountAcrossEncounters) {
  RescueScene s;
  // Each encounter is a new instance; the count lives in the store.
  std::vector<int> stored;
  for (int encounter = 0; encounter < 4; ++encounter) {
    Counted c = CountedPiece(s, "Key", 3);
    s.Steps(1);
    c.object->GetComponent<engine::anim::Animator>()->SetTrigger("play");
    s.RunTo(s.now() + 0.6);
    stored.push_back(s.rt.prefs().GetInt("Key", -1));
    // The object is gone before the next round, so a count that carries over has to come from the
    // store.
    s.rt.DestroyImmediate(c.object);
  }
  // With a quantity of 3 the third removal stores 0 and the fourth begins again at 1, which is why
  // 1 is logged twice and 3 once.
  EXPECT_EQ(stored, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(s.log.Count("counter:  1"), 2);
  EXPECT_EQ(s.log.Count("counter:  3"), 1);
}

}  // namespace
