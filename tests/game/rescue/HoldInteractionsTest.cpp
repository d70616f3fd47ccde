// Freeing an animal by holding and moving a finger: the seal's net in two
// halves and a ring of rubbish cut in two, in small scenes where each rule
// shows.

#include <gtest/gtest.h>

#include <string>

#include "game/rescue/CuttingController.h"
#include "game/rescue/SealInteraction.h"
#include "game/rescue/TakeButtonActivation.h"
#include "game/rescue/TouchRay.h"
#include "tests/game/rescue/RescueScene.h"

using namespace kelvorn;
using namespace rescue_test;
using engine::SceneObject;

namespace {

// Holds every trigger it is given, as HoldsPlay does for "play".
engine::anim::ControllerPtr Holds(std::initializer_list<const char*> triggers) {
  // The one state has no transition out of it, so nothing uses up a trigger once it is set and a
  // test can still read it many frames later.
  engine::anim::ControllerBuilder b;
  for (const char* t : triggers) b.Trigger(t);
  b.State("Still").Default();
  return b.Build();
}

// Where a world point shows on the screen.
engine::Vec2 At(RescueScene& s, engine::Vec3 p) {
  engine::Vec3 q = s.camera->WorldToScreenPoint(p);
  return {q.x, q.y};
}

bool Set(SceneObject* o, const char* trigger) { return o->GetComponent<engine::anim::Animator>()->GetTrigger(trigger); }

SceneObject& Collider(engine::Runtime& r, SceneObject& parent, const std::string& name, engine::Vec3 at,
                      engine::Vec3 size) {
  auto& o = r.CreateObject(name, &parent);
  o.SetPosition(at);
  o.AddComponent<engine::BoxCollider>().size = size;
  return o;
}

/* ---- the seal's net ---- */

// A seal (a wide body) behind a net whose halves stand side by side.
struct Seal {
  // The pointers are borrowed from the scene's runtime, so a Seal is of use only while the
  // RescueScene that built it lives.
  SceneObject* root = nullptr;
  SceneObject* body = nullptr;
  SceneObject* net = nullptr;
  SceneObject* left = nullptr;
  SceneObject* right = nullptr;
  SealInteraction* seal = nullptr;
};

Seal BuildSeal(RescueScene& s) {
  Seal d;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("Seal");
    d.root = &root;
    root.AddComponent<engine::anim::Animator>().controller = HoldsPlay();
    auto& take = root.AddComponent<TakeButtonActivation>();
    // The body reaches from -3 to 3 in height and its front face lies at z = -0.1. The net halves
    // hang at z = -0.5, nearer the camera, and reach only from -1 to 1, so a ray at height 2.5
    // passes above them and meets the seal.
    d.body = &Collider(r, root, "Body", {0, 0, 0}, {12, 6, 0.2f});
    d.net = &r.CreateObject("Net", &root);
    // Both halves share this one animator, so the trigger's name is what tells which half fell.
    d.net->AddComponent<engine::anim::Animator>().controller = Holds({"playLeft", "playRight"});
    d.left = &Collider(r, *d.net, "NetHalf_leftNet", {-1.5f, 0, -0.5f}, {2, 2, 0.1f});
    d.right = &Collider(r, *d.net, "rightNet", {1.5f, 0, -0.5f}, {2, 2, 0.1f});
    d.seal = &root.AddComponent<SealInteraction>();
    d.seal->net = d.net;
    d.seal->netAnim = d.net->GetComponent<engine::anim::Animator>();
    d.seal->sealAnim = root.GetComponent<engine::anim::Animator>();
    d.seal->takeBTNactivation = &take;
    d.seal->audio = &root.AddComponent<engine::AudioSource>();
    d.seal->helpVoice = Clip("SealHelp");
    d.seal->savedVoice = Clip("SealHappy");
    return &root;
  });
  return d;
}

// Each case gets a fresh scene, because held triggers and a hidden net would otherwise leak into
// the next one.
TEST(SealInteraction, WhatTheFingerTouchesDecidesWhatFallsAndWhetherTheSealIsFree) {
  enum class Where { LeftHalf, RightHalf, Seal, Water };
  struct Case {
    const char* what;
    Where where;
    bool moving;
    const char* drops;  // the net's trigger, or none
    bool freed;         // the seal's "play" and Take, 1.5 s on
    bool netGoes;       // hidden 5 s after that (or 5 s after the touch)
  };
  const Case cases[] = {
      {"a resting finger on the net does nothing", Where::LeftHalf, false, nullptr, false, false},
      {"moving over the left half drops it and frees the seal", Where::LeftHalf, true, "playLeft", true, true},
      {"the right half alone is enough", Where::RightHalf, true, "playRight", true, true},
      {"the seal itself only clears the net away", Where::Seal, true, nullptr, false, true},
      {"open water hits nothing", Where::Water, true, nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RescueScene s;
    s.AnswerArQuestion();
    Seal d = BuildSeal(s);
    engine::Vec2 at = c.where == Where::LeftHalf    ? s.ScreenPoint(*d.left)
                      : c.where == Where::RightHalf ? s.ScreenPoint(*d.right)
                      : c.where == Where::Seal      ? At(s, {0, 2.5f, 0})
                                                    : engine::Vec2{5, 5};
    s.Down(at);
    if (c.moving) s.Wiggle(at, 1);  // one moved frame: one routine
    // Taken right after the moved frame and before the finger lifts, so the deadlines below count
    // from the touch and not from whatever frames Up uses.
    const double touched = s.now();
    s.Up(at);
    // A null drops makes both expectations false; the && also keeps std::string from being built
    // from a null pointer.
    EXPECT_EQ(Set(d.net, "playLeft"), c.drops && std::string(c.drops) == "playLeft");
    EXPECT_EQ(Set(d.net, "playRight"), c.drops && std::string(c.drops) == "playRight");

    // Checking one frame before the deadline and then on it pins the delay to a single frame. A
    // looser wait would also accept a reveal that comes early.
    s.RunTo(touched + 1.5 - kFrame);
    EXPECT_FALSE(RescueScene::Fired(d.root));
    EXPECT_FALSE(RescueScene::Fired(s.take2d));
    s.RunTo(touched + 1.5);
    EXPECT_EQ(RescueScene::Fired(d.root), c.freed) << "the seal's rescued animation";
    EXPECT_EQ(RescueScene::Fired(s.take2d), c.freed);

    // When the seal is freed the net's 5 s start only after the 1.5 s reveal, hence 6.5; touching
    // the seal itself starts them at once. For the cases where the net stays, 5.0 is simply a
    // moment by which it must still be there.
    const double netTime = touched + (c.freed ? 6.5 : 5.0);
    s.RunTo(netTime - kFrame);
    EXPECT_TRUE(d.net->activeSelf());
    s.RunTo(netTime);
    EXPECT_EQ(d.net->activeSelf(), !c.netGoes);
    // The revealer writes this line when it is asked to reveal before it has found a button, so a
    // scene set up in the wrong order shows here.
    EXPECT_FALSE(s.log.Contains("takeBTN is not set."));
  }
}

TEST(SealInteraction, TheSecondHalfTouchedLaterDropsTooAndRevealsAgain) {
  RescueScene s;
  s.AnswerArQuestion();
  Seal d = BuildSeal(s);
  s.Down(s.ScreenPoint(*d.right));
  s.Wiggle(s.ScreenPoint(*d.right), 3);  // three routines side by side
  s.Up(s.ScreenPoint(*d.right));
  // All three routines began before this point, so 1.6 s sees each of them past its 1.5 s reveal.
  // One still to come would set the triggers again after the Rearm below and make the second
  // half's checks pass by themselves.
  s.RunTo(s.now() + 1.6);
  ASSERT_TRUE(RescueScene::Fired(s.take2d));
  RescueScene::Rearm(s.take2d);
  RescueScene::Rearm(d.root);

  s.Down(s.ScreenPoint(*d.left));
  s.Wiggle(s.ScreenPoint(*d.left), 1);
  s.Up(s.ScreenPoint(*d.left));
  EXPECT_TRUE(Set(d.net, "playLeft"));
  s.RunTo(s.now() + 1.5);
  EXPECT_TRUE(RescueScene::Fired(s.take2d));
  EXPECT_TRUE(RescueScene::Fired(d.root));

  // Once hidden, the net no longer stops a ray: the seal behind is hit.
  s.RunTo(s.now() + 5);
  EXPECT_FALSE(d.net->activeSelf());
  // The left half is a child of the net, so hiding the net takes its collider out of the ray's way
  // as well.
  EXPECT_EQ(TouchRay::Hit(s.rt, s.ScreenPoint(*d.left)), d.body);
}

TEST(SealInteraction, ItsCallsPlayOnItsOwnVoice) {
  RescueScene s;
  Seal d = BuildSeal(s);
  ASSERT_TRUE(d.seal->CallMethod("SealScreamHelp"));
  ASSERT_NE(s.audio->Last(), nullptr);
  EXPECT_EQ(s.audio->Last()->clip, "SealHelp");
  EXPECT_EQ(s.audio->Last()->source, "Seal");
  ASSERT_TRUE(d.seal->CallMethod("SealHappyVoice"));
  EXPECT_EQ(s.audio->Last()->clip, "SealHappy");
  ASSERT_EQ(s.audio->Playing().size(), 1u) << "the happy call cuts the cry for help short";
  EXPECT_EQ(s.audio->Playing().front().clip, "SealHappy");
}

/* ---- cutting a ring of rubbish ---- */

// An animal with a ring of rubbish in front of it; the ring is the object
// to cut, its two pieces fall away, and a loose bit goes with it.
struct Ring {
  SceneObject* root = nullptr;
  SceneObject* body = nullptr;
  SceneObject* ring = nullptr;
  SceneObject* leftPiece = nullptr;
  SceneObject* rightPiece = nullptr;
  SceneObject* bit = nullptr;
  CuttingController* cutter = nullptr;
};

// Both components are put on the animal in any case; a false flag only leaves the cutter's pointer
// to them unset. A test can so see that the cutter goes by its fields and does not search the
// animal for the parts.
Ring BuildRing(RescueScene& s, bool revealer, bool animalAnim) {
  Ring d;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("Penguin");
    d.root = &root;
    root.AddComponent<engine::anim::Animator>().controller = HoldsPlay();
    auto& take = root.AddComponent<TakeButtonActivation>();
    d.body = &Collider(r, root, "Body", {0, 0, 0}, {12, 6, 0.2f});
    d.ring = &Collider(r, root, "Ring", {0, 0, -0.5f}, {6, 1, 0.1f});
    d.ring->SetTag("rubbish");
    d.leftPiece = &r.CreateObject("RingLeft", d.ring);
    d.rightPiece = &r.CreateObject("RingRight", d.ring);
    // The bit has no collider, so no ray can hit it, and it is a sibling of the ring, so hiding
    // the ring leaves it shown. It goes away just because the rubbish list below names it. The two
    // pieces are children of the ring and need no entry.
    d.bit = &r.CreateObject("Bit", &root);
    for (SceneObject* o : {d.leftPiece, d.rightPiece})
      o->AddComponent<engine::anim::Animator>().controller = HoldsPlay();
    d.cutter = &root.AddComponent<CuttingController>();
    d.cutter->rubbish = {d.ring, d.bit};
    d.cutter->leftPiece = d.leftPiece->GetComponent<engine::anim::Animator>();
    d.cutter->rightPiece = d.rightPiece->GetComponent<engine::anim::Animator>();
    if (animalAnim) d.cutter->mainTemplateanim = root.GetComponent<engine::anim::Animator>();
    if (revealer) d.cutter->tbActivation = &take;
    return &root;
  });
  return d;
}

TEST(CuttingController, MovingOverTheRingCutsItAndOnlyARevealerShowsTake) {
  struct Case {
    const char* what;
    bool revealer, animalAnim;
  };
  const Case cases[] = {
      {"with a revealer and the animal's animation", true, true},
      {"without the animal's animation", true, false},
      {"without a revealer: cut and hidden, nothing revealed", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RescueScene s;
    s.AnswerArQuestion();
    Ring d = BuildRing(s, c.revealer, c.animalAnim);
    const auto at = s.ScreenPoint(*d.ring);
    s.Down(at);
    s.Wiggle(at, 1);
    const double cut = s.now();
    s.Up(at);
    EXPECT_TRUE(RescueScene::Fired(d.leftPiece));
    EXPECT_TRUE(RescueScene::Fired(d.rightPiece));
    EXPECT_EQ(RescueScene::Fired(d.root), c.animalAnim);

    s.RunTo(cut + 1.5 - kFrame);
    EXPECT_TRUE(d.ring->activeSelf());
    EXPECT_FALSE(RescueScene::Fired(s.take2d));
    s.RunTo(cut + 1.5);
    EXPECT_EQ(RescueScene::Fired(s.take2d), c.revealer);
    EXPECT_FALSE(d.ring->activeSelf());
    EXPECT_FALSE(d.bit->activeSelf());
    EXPECT_TRUE(d.body->activeSelf());
    EXPECT_FALSE(s.log.Contains("takeBTN is not set."));
    // The ring gone, a ray reaches the animal and cuts nothing more.
    EXPECT_EQ(TouchRay::Hit(s.rt, at), d.body);
  }
}

// Each case breaks one condition and keeps the others: the movement, the object under the finger,
// or the tag.
TEST(CuttingController, OnlyAMovingFingerOverTheTaggedRubbishCuts) {
  struct Case {
    const char* what;
    const char* ringTag;
    bool onRing;
    bool moving;
  };
  const Case cases[] = {
      {"a resting finger on the ring", "rubbish", true, false},
      {"moving over the animal", "rubbish", false, true},
      {"the tag is compared exactly", "Rubbish", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RescueScene s;
    s.AnswerArQuestion();
    Ring d = BuildRing(s, true, true);
    d.ring->SetTag(c.ringTag);
    const auto at = c.onRing ? s.ScreenPoint(*d.ring) : At(s, {0, 2.5f, 0});
    s.Down(at);
    if (c.moving) s.Wiggle(at, 5);
    s.Steps(10);
    s.Up(at);
    // Waiting 2 s goes past the 1.5 s delay, so a cut that was started by mistake would have shown
    // its reveal and its hiding by now.
    s.RunTo(s.now() + 2);
    EXPECT_FALSE(RescueScene::Fired(d.leftPiece));
    EXPECT_FALSE(RescueScene::Fired(d.root));
    EXPECT_FALSE(RescueScene::Fired(s.take2d));
    EXPECT_TRUE(d.ring->activeSelf());
  }
}

TEST(CuttingController, EveryMovedFrameOverTheRingFiresThePiecesAgainUntilItIsHidden) {
  RescueScene s;
  s.AnswerArQuestion();
  Ring d = BuildRing(s, true, true);
  const auto at = s.ScreenPoint(*d.ring);
  s.Down(at);
  // The first moved frame ends one kFrame from here, and the first cut's 1.5 s count from it.
  const double first = s.now() + kFrame;
  // Twenty frames of 1/64 s take about 0.31 s, so the ring is still shown throughout the loop.
  // Re-arming before each frame makes a set trigger proof of that frame's own cut. The finger
  // stays down from start to end.
  for (int i = 0; i < 20; ++i) {
    RescueScene::Rearm(d.leftPiece);
    RescueScene::Rearm(d.rightPiece);
    s.Wiggle(at, 1);
    EXPECT_TRUE(RescueScene::Fired(d.leftPiece)) << i;
    EXPECT_TRUE(RescueScene::Fired(d.rightPiece)) << i;
  }
  // The first cut hides the ring; the later routines hide it again.
  s.RunTo(first + 1.5);
  EXPECT_FALSE(d.ring->activeSelf());
  RescueScene::Rearm(d.leftPiece);
  s.Wiggle(at, 1);
  EXPECT_FALSE(RescueScene::Fired(d.leftPiece)) << "a hidden ring is not hit";
  // The loop's last cut comes 19 frames, about 0.3 s, after the first and ends near first + 1.8.
  // At first + 3.5 every routine is over, and none may have brought the ring back.
  s.RunTo(first + 3.5);
  EXPECT_FALSE(d.ring->activeSelf());
}

}  // namespace
