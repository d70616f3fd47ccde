// Tapping rubbish away from the killer whale and the lionfish, and tapping
// the shark free of its floating rubbish, in small scenes where each rule
// shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rescue/OrcaInteractionV2.h"
#include "game/rescue/PteroisController.h"
#include "game/rescue/RubbishBehavior.h"
#include "game/rescue/SharkInteraction.h"
#include "game/rescue/TakeButtonActivation.h"
#include "tests/game/rescue/RescueScene.h"

using namespace kelvorn;
using namespace rescue_test;
using engine::SceneObject;
using engine::Vec2;

namespace {

// Selects which controller Build puts on the animal, so one test body can run against both.
enum class Kind { Orca, Pterois };

// An animal with pieces of rubbish in a row in front of it; the last piece
// hides a second one right behind it.
struct Littered {
  SceneObject* root = nullptr;
  SceneObject* body = nullptr;
  std::vector<SceneObject*> pieces;  // the row, then the one behind the last
  OrcaInteractionV2* orca = nullptr;
  PteroisController* pterois = nullptr;
  // Build sets exactly one of the two pointers; on a Littered that Build has not filled this would
  // read through null.
  int counter() const { return orca ? orca->counter : pterois->counter; }
};

SceneObject& Piece(engine::Runtime& r, SceneObject& parent, const std::string& name, engine::Vec3 at) {
  auto& p = r.CreateObject(name, &parent);
  p.SetTag("rubbish");
  p.SetPosition(at);
  p.AddComponent<engine::BoxCollider>().size = {1, 1, 0.1f};
  p.AddComponent<engine::anim::Animator>().controller = HoldsPlay();
  // The piece's name is part of the clip's name, as in "RustlePiece0", so the record of played
  // sounds tells which piece was removed.
  p.AddComponent<engine::AudioSource>().clip = Clip("Rustle" + name, 3);
  p.AddComponent<RubbishBehavior>();
  return p;
}

Littered Build(RescueScene& s, Kind kind, int row) {
  Littered d;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("Animal");
    d.root = &root;
    d.body = &r.CreateObject("Body", &root);
    d.body->AddComponent<engine::BoxCollider>().size = {14, 6, 0.2f};
    // Neither controller is handed this revealer below; it shares their object, and it is added
    // first so that it is there when they are.
    root.AddComponent<TakeButtonActivation>();
    if (kind == Kind::Orca)
      d.orca = &root.AddComponent<OrcaInteractionV2>();  // finds its revealer itself
    else
      d.pterois = &root.AddComponent<PteroisController>();
    // Pieces 1 wide stand 1.5 apart, which leaves gaps of 0.5. The longest row used, seven pieces,
    // runs from x = -6 to 3 and stays in front of the body, which covers -7 to 7.
    for (int i = 0; i < row; ++i)
      d.pieces.push_back(&Piece(r, root, "Piece" + std::to_string(i), {-6.0f + 1.5f * float(i), 0, -0.5f}));
    // It shares the x of the last piece in the row and lies at z = -0.3, between that piece at
    // -0.5 and the body's front face at -0.1. Its index in pieces equals row.
    d.pieces.push_back(&Piece(r, root, "Behind", {-6.0f + 1.5f * float(row - 1), 0, -0.3f}));
    return &root;
  });
  return d;
}

// The finger is lifted again, so the next tap starts as a new first touch.
void Tap(RescueScene& s, Vec2 at) {
  s.Down(at);
  s.Up(at);
}

TEST(TapRubbish, TheThresholdPieceRevealsTakeOnceAndLaterPiecesKeepCounting) {
  struct Case {
    const char* what;
    Kind kind;
    int threshold;
  };
  const Case cases[] = {
      {"the killer whale: the 2nd piece", Kind::Orca, 2},
      {"the lionfish: the 6th piece", Kind::Pterois, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RescueScene s;
    s.AnswerArQuestion();
    Littered d = Build(s, c.kind, c.threshold + 1);
    // The row is one longer than the threshold: for the killer whale, three pieces are tapped and
    // the reveal must come at i = 1, not at 0 or 2. The piece behind the last is left alone.
    for (int i = 0; i < c.threshold + 1; ++i) {
      SceneObject* piece = d.pieces[static_cast<std::size_t>(i)];
      Tap(s, s.ScreenPoint(*piece));
      EXPECT_EQ(d.counter(), i + 1);
      EXPECT_TRUE(RescueScene::Fired(piece)) << "its removal animation";
      EXPECT_EQ(s.audio->Count("Rustle" + piece->name()), 1) << "its sound";
      EXPECT_FALSE(piece->GetComponent<engine::BoxCollider>()->enabled());
      // Re-armed after the threshold: a later piece reveals nothing.
      EXPECT_EQ(RescueScene::Fired(s.take2d), i + 1 == c.threshold) << "after piece " << i + 1;
      if (i + 1 == c.threshold) RescueScene::Rearm(s.take2d);
    }
    EXPECT_FALSE(s.log.Contains("takeBTN is not set."));
  }
}

TEST(TapRubbish, TheKillerWhalesPieceGoesAtOnceAndTheLionfishsStaysForItsAnimation) {
  for (Kind kind : {Kind::Orca, Kind::Pterois}) {
    const bool orca = kind == Kind::Orca;
    SCOPED_TRACE(orca ? "killer whale" : "lionfish");
    RescueScene s;
    s.AnswerArQuestion();
    Littered d = Build(s, kind, 2);
    SceneObject* piece = d.pieces[0];
    Tap(s, s.ScreenPoint(*piece));
    // Asserted first, so that silence below means the sound was cut off and not that it never
    // began.
    ASSERT_EQ(s.audio->Count("Rustle" + piece->name()), 1);
    EXPECT_EQ(piece->activeSelf(), !orca);
    bool sounding = false;
    for (const auto& p : s.audio->Playing()) sounding |= p.clip == "Rustle" + piece->name();
    EXPECT_EQ(sounding, !orca) << "the killer whale's piece is cut off with its sound";
  }
}

TEST(TapRubbish, OnlyABeganTouchOnTaggedRubbishCountsAndARemovedPieceLetsTheRayThrough) {
  for (Kind kind : {Kind::Orca, Kind::Pterois}) {
    SCOPED_TRACE(kind == Kind::Orca ? "killer whale" : "lionfish");
    RescueScene s;
    s.AnswerArQuestion();
    Littered d = Build(s, kind, 3);
    SceneObject* front = d.pieces[2];
    SceneObject* behind = d.pieces[3];

    // Held on a piece and dragged over the next: counts the first once.
    const Vec2 first = s.ScreenPoint(*d.pieces[0]);
    s.Down(first);
    s.Wiggle(first, 3);
    s.input().TouchMove(0, s.ScreenPoint(*d.pieces[1]));
    s.Steps(3);
    s.Up(s.ScreenPoint(*d.pieces[1]));
    EXPECT_EQ(d.counter(), 1);
    EXPECT_FALSE(RescueScene::Fired(d.pieces[1]));

    // The animal, a piece whose tag only looks right, and open water.
    Tap(s, s.ScreenPoint(*d.body) + Vec2{0, 200});
    d.pieces[1]->SetTag("Rubbish");
    Tap(s, s.ScreenPoint(*d.pieces[1]));
    Tap(s, {5, 5});
    EXPECT_EQ(d.counter(), 1);
    EXPECT_FALSE(RescueScene::Fired(d.pieces[1]));

    // A second finger landing on a piece is not the first touch.
    const Vec2 body = s.ScreenPoint(*d.body) + Vec2{0, 200};
    s.Down(body, 0);
    s.Down(s.ScreenPoint(*front), 1);
    // The second finger lifts first, so that it is at no time the oldest finger on the screen.
    s.Up(s.ScreenPoint(*front), 1);
    s.Up(body, 0);
    EXPECT_EQ(d.counter(), 1);

    // Two taps on one spot: the front piece, then the one behind it.
    const Vec2 spot = s.ScreenPoint(*front);
    // Removing the front piece turns off its collider, which is what lets the second tap at the
    // same spot reach the piece behind.
    Tap(s, spot);
    EXPECT_EQ(d.counter(), 2);
    EXPECT_FALSE(RescueScene::Fired(behind));
    Tap(s, spot);
    EXPECT_EQ(d.counter(), 3);
    EXPECT_TRUE(RescueScene::Fired(behind));
    Tap(s, spot);  // now the animal: nothing more
    EXPECT_EQ(d.counter(), 3);
  }
}

TEST(TapRubbish, APieceWithoutItsBehaviourIsNotCountedAndSaysWhy) {
  RescueScene s;
  s.AnswerArQuestion();
  Littered d = Build(s, Kind::Pterois, 1);
  d.pieces[0]->SetName("Bare");
  // Only the behaviour is taken away, and at once; the piece keeps its tag and collider, so the
  // tap's ray does hit it.
  s.rt.DestroyImmediate(d.pieces[0]->GetComponent<RubbishBehavior>());
  Tap(s, s.ScreenPoint(*d.pieces[0]));
  EXPECT_EQ(d.pterois->counter, 0);
  EXPECT_EQ(s.log.Count("Rubbish Bare has no RubbishBehavior."), 1);
  // The collider is still on because turning it off is part of the behaviour's work.
  EXPECT_TRUE(d.pieces[0]->GetComponent<engine::BoxCollider>()->enabled());
}

/* ---- the shark ---- */

struct Shark {
  SceneObject* root = nullptr;
  SceneObject* body = nullptr;
  SceneObject* island = nullptr;
  SceneObject* litter = nullptr;
  SharkInteraction* shark = nullptr;
};

Shark BuildShark(RescueScene& s) {
  Shark d;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("GreatWhiteShark");
    d.root = &root;
    root.AddComponent<engine::anim::Animator>().controller = HoldsPlay();
    d.body = &r.CreateObject("Body", &root);
    d.body->AddComponent<engine::BoxCollider>().size = {12, 6, 0.2f};
    d.island = &r.CreateObject("Island", &root);
    d.island->AddComponent<engine::anim::Animator>().controller = HoldsPlay();
    // A tagged piece of rubbish in front of the shark's head.
    d.litter = &Piece(r, *d.island, "Litter", {3, 0, -0.5f});
    // The interaction sits on the body, which has the collider, while the animators it fires are
    // on the root and the island. A ray reports the object that holds the collider.
    d.shark = &d.body->AddComponent<SharkInteraction>();
    d.shark->sharkAnimator = root.GetComponent<engine::anim::Animator>();
    d.shark->islandAnimator = d.island->GetComponent<engine::anim::Animator>();
    return &root;
  });
  return d;
}

TEST(SharkInteraction, EveryTapOnTheSharkItselfFiresBothAnimationsAgain) {
  RescueScene s;
  s.AnswerArQuestion();
  Shark d = BuildShark(s);
  // Shifted to the left of the centre because the litter covers x from 2.5 to 3.5 on the right.
  const Vec2 shark = s.ScreenPoint(*d.body) + Vec2{-200, 0};

  struct Step {
    const char* what;
    Vec2 at;
    bool moving;
    bool fires;
  };
  const Step steps[] = {
      {"the rubbish in front of it is not the shark", s.ScreenPoint(*d.litter), false, false},
      {"open water", {5, 5}, false, false},
      {"a tap on the shark", shark, false, true},
      {"and another one", shark, false, true},
      {"a finger that lands elsewhere and moves onto the shark", {5, 5}, true, false},
  };
  // All steps share one scene, so the second tap on the shark really follows a first one. The
  // re-arming keeps a trigger held from one step from passing as fired in the next.
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    RescueScene::Rearm(d.root);
    RescueScene::Rearm(d.island);
    s.Down(st.at);
    if (st.moving) {
      s.input().TouchMove(0, shark);
      s.Steps(1);
      s.Wiggle(shark, 3);
    }
    s.Up(st.moving ? shark : st.at);
    EXPECT_EQ(RescueScene::Fired(d.root), st.fires);
    EXPECT_EQ(RescueScene::Fired(d.island), st.fires);
    EXPECT_FALSE(RescueScene::Fired(d.litter));
  }
  EXPECT_FALSE(RescueScene::Fired(s.take2d)) << "the shark's template reveals Take, not the tap";
}

}  // namespace
