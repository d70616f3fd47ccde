// Wiping pollution off an animal: the generic container variant and the
// dolphin's tag-based one, in small scenes where each rule shows, and the
// real templates wiped clean in the 2D encounter.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/templates/AnimalTemplates.h"
#include "content/Game.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/rescue/Cleaning.h"
#include "game/rescue/TakeButtonActivation.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "tests/game/rescue/RescueScene.h"

using namespace kelvorn;
using namespace rescue_test;
using engine::SceneObject;
using engine::Vec3;

namespace {

// Drives the two pollution wipers with simulated touches and checks what reaches the dirt pieces,
// the audio recorder, the log and the Take button. In the small scenes the AR question is answered
// first, then Build makes an animal whose body lies behind a row of pieces, and finger frames
// follow one by one. Results are read as pending "play" triggers, recorded clip starts and active
// flags. The last test runs a whole game session with its own templates, so it looks at animator
// states instead of pending triggers. The clip names below let the counting helpers tell wiping
// sounds from others.
const std::set<std::string> kScrubs = {"Scrub0", "Scrub1", "Scrub2"};

// An animal behind its dirt. The pieces stand side by side in front of the
// animal's body; each has a collider and its wipe-off trigger.
struct Dirty {
  // Plain pointers to objects that live in the RescueScene's runtime. Nothing here owns them, so a
  // Dirty must not be used after its scene is gone.
  SceneObject* root = nullptr;
  SceneObject* body = nullptr;
  SceneObject* container = nullptr;  // cleaning only
  // Kept in the order of the names given to Build, so pieces[0] is the leftmost one.
  std::vector<SceneObject*> pieces;
  engine::AudioSource* audio = nullptr;
  TakeButtonActivation* take = nullptr;
  // Build fills either this or the dolphin pointer, depending on the Kind, and the other one stays
  // null.
  cleaning* wiper = nullptr;
  DolphinCleaning* dolphin = nullptr;
};

// The name and the tag are set independently because the rules differ: the name decides whether a
// finger can wipe a piece, while the tag decides whether the dolphin waits for it. The thin box at
// z -0.5 reaches from -0.55 to -0.45, which leaves room to slip another layer between it and the
// body.
SceneObject& Piece(engine::Runtime& r, SceneObject& parent, const std::string& name, float x, bool tagged) {
  auto& p = r.CreateObject(name, &parent);
  if (tagged) p.SetTag("foo");
  p.SetPosition({x, 0, -0.5f});
  p.AddComponent<engine::BoxCollider>().size = {1, 1, 0.1f};
  p.AddComponent<engine::anim::Animator>().controller = HoldsPlay();
  return p;
}

enum class Kind { Container, Dolphin };

// The two kinds differ in where the dirt hangs. For the container variant the pieces are untagged
// children of "Pollution", and that object is handed to the wiper; for the dolphin they are tagged
// and sit directly under the root.
Dirty Build(RescueScene& s, Kind kind, const std::vector<std::string>& names) {
  Dirty d;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("Animal");
    d.root = &root;
    d.body = &r.CreateObject("Body", &root);
    // Wide enough to lie behind the whole row: it spans x from -6 to 6 with its front face at z
    // -0.1. A ray that passes a wiped piece therefore still hits something, which must not count
    // as dirt.
    d.body->AddComponent<engine::BoxCollider>().size = {12, 6, 0.2f};
    d.take = &root.AddComponent<TakeButtonActivation>();
    d.audio = &root.AddComponent<engine::AudioSource>();
    SceneObject* parent = &root;
    if (kind == Kind::Container) {
      d.wiper = &root.AddComponent<cleaning>();
      d.wiper->takeButtonActivation = d.take;
      d.wiper->audio = d.audio;
      d.wiper->clip = {Clip("Scrub0"), Clip("Scrub1"), Clip("Scrub2")};
      d.container = &r.CreateObject("Pollution", &root);
      d.wiper->fooParent = d.container;
      parent = d.container;
    } else {
      root.AddComponent<engine::anim::Animator>().controller = HoldsPlay();
      d.dolphin = &root.AddComponent<DolphinCleaning>();  // finds its revealer and controller itself
      d.dolphin->audio = d.audio;
      d.dolphin->clip = {Clip("Scrub0"), Clip("Scrub1"), Clip("Scrub2")};
    }
    // Pieces are two units apart and one unit wide, so foo1 covers x from -3.5 to -2.5 and foo2
    // from -1.5 to -0.5. The gap keeps a finger on one from touching its neighbour.
    for (std::size_t i = 0; i < names.size(); ++i)
      d.pieces.push_back(&Piece(r, *parent, names[i], -3.0f + 2.0f * float(i), kind == Kind::Dolphin));
    return &root;
  });
  return d;
}

// Adds up every recorded start of the three clips. A clip that is cut off by the next start still
// counts, so the sum equals the number of scrubbing frames.
int Scrubs(const RescueScene& s) {
  int n = 0;
  for (const auto& c : kScrubs) n += s.audio->Count(c);
  return n;
}
// Looks at what is sounding at this moment, unlike Scrubs, which also counts starts that are over.
bool Scrubbing(const RescueScene& s) {
  for (const auto& p : s.audio->Playing())
    if (kScrubs.contains(p.clip)) return true;
  return false;
}

/* ---- the hold-and-move gesture ---- */

TEST(PollutionCleaning, OnlyAMovingFingerScrubsAndThePieceGoesASecondAfterItsFirstTouch) {
  RescueScene s;
  s.AnswerArQuestion();
  Dirty d = Build(s, Kind::Container, {"foo1", "foo2"});
  SceneObject* piece = d.pieces[0];
  const auto at = s.ScreenPoint(*piece);

  s.Down(at);
  s.Steps(30);  // resting still
  EXPECT_EQ(Scrubs(s), 0) << "a resting finger cleans nothing";
  EXPECT_FALSE(RescueScene::Fired(piece));

  s.Wiggle(at, 1);
  // Taken after the step, so it is the time of the very frame that first touched the piece. The
  // one second is measured from here.
  const double first = s.now();
  EXPECT_TRUE(RescueScene::Fired(piece));
  ASSERT_EQ(Scrubs(s), 1);
  EXPECT_EQ(s.audio->played().back().source, "Animal");
  // No transition uses up the trigger, so it would stay pending from the first touch. Without this
  // reset the later check could not show that further movement sets it again.
  RescueScene::Rearm(piece);

  // Keeps moving over it: the sound starts again every frame, with one of
  // the three clips, and the trigger is set again.
  s.Wiggle(at, 19);
  EXPECT_EQ(Scrubs(s), 20);
  EXPECT_TRUE(RescueScene::Fired(piece));
  std::set<std::string> heard;
  for (const auto& p : s.audio->played()) heard.insert(p.clip);
  EXPECT_EQ(heard, kScrubs) << "20 draws from three clips";
  EXPECT_EQ(s.audio->Playing().size(), 1u) << "each start cuts the one before";

  while (s.now() + kFrame < first + 1 - 1e-9) s.Wiggle(at, 1);
  EXPECT_TRUE(piece->activeSelf()) << "not before a second";
  // The loop above stops at 63/64 of a second after the first touch, and this frame lands on the
  // full second exactly. That works without a tolerance because multiples of 1/64 add up without
  // rounding.
  s.Wiggle(at, 1);
  EXPECT_FALSE(piece->activeSelf()) << "a second after the first touch, not the last";

  // The ray now reaches the body behind, which is no pollution.
  const int before = Scrubs(s);
  s.Wiggle(at, 10);
  EXPECT_EQ(Scrubs(s), before);
  EXPECT_TRUE(d.pieces[1]->activeSelf());
}

TEST(PollutionCleaning, LiftingStopsTheSoundACancelLeavesIt) {
  struct Case {
    const char* what;
    bool cancel;
  };
  for (const Case c : {Case{"lifted", false}, Case{"cancelled", true}}) {
    SCOPED_TRACE(c.what);
    RescueScene s;
    s.AnswerArQuestion();
    Dirty d = Build(s, Kind::Container, {"foo1"});
    const auto at = s.ScreenPoint(*d.pieces[0]);
    s.Down(at);
    s.Wiggle(at, 3);
    // Three moving frames have run and the first of them touched the piece, so that touch lies two
    // frames back.
    const double touched = s.now() - 2 * kFrame;
    ASSERT_TRUE(Scrubbing(s));
    if (c.cancel) {
      s.Cancel();
    } else {
      s.Up(at);
    }
    // The clips last two seconds and only a few frames have passed, so silence here comes from the
    // lift and not from a clip running out.
    EXPECT_EQ(Scrubbing(s), c.cancel);
    EXPECT_EQ(s.log.Count("not holding now "), c.cancel ? 0 : 1);
    // The piece touched still goes at its time.
    s.RunTo(touched + 1.02);
    EXPECT_FALSE(d.pieces[0]->activeSelf());
  }
}

TEST(PollutionCleaning, BeganAndStationaryFramesOverAPieceDoNothing) {
  RescueScene s;
  s.AnswerArQuestion();
  Dirty d = Build(s, Kind::Container, {"foo1"});
  const auto at = s.ScreenPoint(*d.pieces[0]);
  for (int i = 0; i < 5; ++i) {  // taps: each a Began frame and an Ended frame
    s.input().Tap(at);
    s.Steps(2);
  }
  // Longer than the one-second delay, so a removal started by any of the five taps would have
  // shown by now.
  s.RunTo(s.now() + 1.5);
  EXPECT_EQ(Scrubs(s), 0);
  EXPECT_TRUE(d.pieces[0]->activeSelf());
}

TEST(PollutionCleaning, OnlyTheFirstFingerCounts) {
  RescueScene s;
  s.AnswerArQuestion();
  Dirty d = Build(s, Kind::Container, {"foo1", "foo2"});
  const auto a = s.ScreenPoint(*d.pieces[0]);
  const auto b = s.ScreenPoint(*d.pieces[1]);

  // The first finger rests on foo1 while a second one scrubs foo2.
  s.Down(a, 0);
  s.Down(b, 1);
  // Finger 1 moves over foo2 while finger 0 gets no new event. If any moving finger counted, this
  // would scrub foo2.
  s.Wiggle(b, 10, 1);
  EXPECT_EQ(Scrubs(s), 0);
  EXPECT_FALSE(RescueScene::Fired(d.pieces[1]));

  // Now the first one moves: foo1 is scrubbed, foo2 still is not.
  s.Wiggle(a, 2, 0);
  EXPECT_TRUE(RescueScene::Fired(d.pieces[0]));
  EXPECT_FALSE(RescueScene::Fired(d.pieces[1]));
  // The first touch was one frame before now, so 1.1 s is enough for foo1 to go. That foo2
  // outlives it shows the second finger left no delayed removal behind.
  s.RunTo(s.now() + 1.1);
  EXPECT_FALSE(d.pieces[0]->activeSelf());
  EXPECT_TRUE(d.pieces[1]->activeSelf());
}

TEST(PollutionCleaning, APieceIsKnownByFooInItsNameCaseSensitively) {
  struct Case {
    const char* name;
    bool wiped;
  };
  // "oilfoo" shows that the match may stand anywhere in the name, "Foo3" and "FOO" that case
  // matters, and "fo_o" that the three letters must be adjacent.
  const Case cases[] = {{"foo3", true}, {"oilfoo", true}, {"Foo3", false}, {"FOO", false}, {"fo_o", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RescueScene s;
    s.AnswerArQuestion();
    Dirty d = Build(s, Kind::Container, {c.name});
    const auto at = s.ScreenPoint(*d.pieces[0]);
    s.Down(at);
    s.Wiggle(at, 3);
    EXPECT_EQ(Scrubs(s) > 0, c.wiped);
    EXPECT_EQ(RescueScene::Fired(d.pieces[0]), c.wiped);
    s.RunTo(s.now() + 1.1);
    EXPECT_EQ(d.pieces[0]->activeSelf(), !c.wiped);
  }
}

TEST(PollutionCleaning, AnIgnoredCoverDoesNotShieldAPiece) {
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "cover on the ignore-raycast layer" : "cover on the default layer");
    RescueScene s;
    s.AnswerArQuestion();
    Dirty d = Build(s, Kind::Container, {"foo1"});
    auto& cover = s.rt.CreateObject("Glass");
    // One unit nearer to the camera, the cover spans x from -4 to -2. The ray from x 0, z -10 to
    // the piece at x -3, z -0.5 crosses it at about x -2.7, so only the layer decides what is hit.
    cover.SetPosition(d.pieces[0]->position() + Vec3{0, 0, -1});
    cover.AddComponent<engine::BoxCollider>().size = {2, 2, 0.1f};
    if (ignored) cover.SetLayer(engine::Layers::IgnoreRaycast);
    const auto at = s.ScreenPoint(*d.pieces[0]);
    s.Down(at);
    s.Wiggle(at, 3);
    EXPECT_EQ(RescueScene::Fired(d.pieces[0]), ignored);
  }
}

TEST(PollutionCleaning, AWipedPieceLetsTheRayReachThePieceBehind) {
  RescueScene s;
  s.AnswerArQuestion();
  Dirty d = Build(s, Kind::Container, {"foo1"});
  // A second layer of dirt right behind the first.
  auto& under = Piece(s.rt, *d.container, "foo2", 0, false);
  // The new piece sits at z -0.3, behind foo1 at -0.5 and in front of the body at 0. Its x is set
  // here too, replacing the 0 it was created with.
  under.SetPosition(d.pieces[0]->position() + Vec3{0, 0, 0.2f});
  const auto at = s.ScreenPoint(*d.pieces[0]);
  s.Down(at);
  s.Wiggle(at, 1);
  const double first = s.now();
  s.Wiggle(at, 3);
  EXPECT_FALSE(RescueScene::Fired(&under)) << "covered by foo1";
  while (s.now() < first + 1 - 1e-9) s.Wiggle(at, 1);
  EXPECT_FALSE(d.pieces[0]->activeSelf());
  // The loop ends on the frame in which foo1 disappears. One more moving frame makes sure a ray is
  // cast with foo1 already out of the way.
  s.Wiggle(at, 1);
  EXPECT_TRUE(RescueScene::Fired(&under));
}

/* ---- the generic variant's count ---- */

TEST(PollutionCleaning, TheContainerCountsWhatIsLeftAndRevealsTakeWhenOnlyItRemains) {
  RescueScene s;
  s.AnswerArQuestion();
  Dirty d = Build(s, Kind::Container, {"foo1", "foo2"});
  // A speck on top of foo2 counts too, and goes with it.
  auto& speck = s.rt.CreateObject("speck", d.pieces[1]);
  s.Steps(1);
  // The container counts itself: container, foo1, foo2 and speck make 4. A count of 1, not 0,
  // therefore means that everything is wiped.
  EXPECT_TRUE(s.log.Contains("pollution quatnity:  4"));
  EXPECT_FALSE(s.log.Contains("cleared"));
  EXPECT_FALSE(RescueScene::Fired(s.take2d));

  d.pieces[1]->SetActive(false);
  s.log.Clear();
  s.Steps(1);
  EXPECT_EQ(s.log.Count("pollution quatnity:  2"), 1) << "foo2 and the speck under it are gone";
  // The speck's own flag is untouched; it drops out of the count because its parent is off.
  // Active-in-hierarchy is what matters, not activeSelf.
  EXPECT_TRUE(speck.activeSelf());
  EXPECT_FALSE(RescueScene::Fired(s.take2d));

  d.pieces[0]->SetActive(false);
  s.log.Clear();
  s.Steps(1);
  EXPECT_TRUE(s.log.Contains(engine::LogLevel::Info, "pollution quatnity:  1"));
  EXPECT_EQ(s.log.Count("cleared"), 1);
  EXPECT_TRUE(RescueScene::Fired(s.take2d));
  EXPECT_FALSE(RescueScene::Fired(d.root)) << "the generic variant plays nothing of the animal";

  // No latch: it reveals again in every frame.
  RescueScene::Rearm(s.take2d);
  s.Steps(1);
  EXPECT_TRUE(RescueScene::Fired(s.take2d));
  EXPECT_EQ(s.log.Count("cleared"), 2);
}

TEST(PollutionCleaning, AnEmptyContainerIsCompleteFromTheFirstFrame) {
  RescueScene s;
  s.AnswerArQuestion();
  Build(s, Kind::Container, {});
  s.Steps(1);
  // Only the container itself is left to count, which is already the finished state, so no wiping
  // is needed to reveal Take.
  EXPECT_EQ(s.log.Count("pollution quatnity:  1"), 1);
  EXPECT_EQ(s.log.Count("cleared"), 1);
  EXPECT_TRUE(RescueScene::Fired(s.take2d));
  EXPECT_FALSE(s.log.Contains("takeBTN is not set."));
}

/* ---- the dolphin ---- */

TEST(DolphinCleaning, WaitsForEveryFooTaggedObjectInTheScene) {
  RescueScene s;
  s.AnswerArQuestion();
  Dirty d = Build(s, Kind::Dolphin, {"foo1", "foo2"});
  // Oil that drifted away from the dolphin, and an object whose tag only
  // looks like it.
  auto& drifted = s.rt.CreateObject("Drifted");
  drifted.SetTag("foo");
  auto& lookalike = s.rt.CreateObject("Lookalike");
  lookalike.SetTag("Foo");
  s.Steps(1);
  // The two pieces and the drifted oil make three. "Foo" is left out because tags are compared
  // with case.
  EXPECT_EQ(d.dolphin->ts.size(), 3u);

  for (SceneObject* piece : d.pieces) {
    const auto at = s.ScreenPoint(*piece);
    s.Down(at);
    s.Wiggle(at, 2);
    s.Up(at);
  }
  // Each piece runs its own second from its own first touch. The later one was touched two frames
  // ago, so 1.1 s covers both.
  s.RunTo(s.now() + 1.1);
  EXPECT_FALSE(d.pieces[0]->activeSelf());
  EXPECT_FALSE(d.pieces[1]->activeSelf());
  // Switched-off pieces leave the list, so it shrinks from 3 to 1 and only the drifted oil still
  // holds back the reveal.
  EXPECT_EQ(d.dolphin->ts.size(), 1u);
  EXPECT_EQ(d.dolphin->ts.front().get(), &drifted);
  EXPECT_FALSE(RescueScene::Fired(s.take2d));
  EXPECT_FALSE(RescueScene::Fired(d.root));

  drifted.SetActive(false);
  s.Steps(1);
  EXPECT_TRUE(d.dolphin->ts.empty());
  EXPECT_TRUE(RescueScene::Fired(s.take2d));
  EXPECT_TRUE(RescueScene::Fired(d.root)) << "the dolphin's rescued animation";
  // Both triggers are still pending from the last frame and are cleared, so the next step shows
  // that completion is announced again on each frame, not just once.
  RescueScene::Rearm(s.take2d);
  RescueScene::Rearm(d.root);
  s.Steps(1);
  EXPECT_TRUE(RescueScene::Fired(s.take2d));
  EXPECT_TRUE(RescueScene::Fired(d.root));
}

TEST(DolphinCleaning, ATagAloneIsNotEnoughToWipeAPiece) {
  RescueScene s;
  s.AnswerArQuestion();
  Dirty d = Build(s, Kind::Dolphin, {"Blob"});  // tagged "foo", named without it
  const auto at = s.ScreenPoint(*d.pieces[0]);
  s.Down(at);
  s.Wiggle(at, 3);
  s.RunTo(s.now() + 1.5);
  EXPECT_EQ(Scrubs(s), 0);
  EXPECT_TRUE(d.pieces[0]->activeSelf());
  // The piece cannot be wiped by name but still counts by tag, so it keeps the dolphin from ever
  // being complete.
  EXPECT_FALSE(RescueScene::Fired(s.take2d));
}

TEST(DolphinCleaning, WithoutPollutionItIsCompleteFromItsFirstFrame) {
  RescueScene s;
  s.AnswerArQuestion();
  Dirty d = Build(s, Kind::Dolphin, {});
  // Building the animal reveals nothing by itself; the check for remaining dirt happens in the
  // frame that follows.
  EXPECT_FALSE(RescueScene::Fired(s.take2d));
  s.Steps(1);
  EXPECT_TRUE(RescueScene::Fired(s.take2d));
  EXPECT_TRUE(RescueScene::Fired(d.root));
  EXPECT_FALSE(s.log.Contains("takeBTN is not set."));
}

/* ---- the real templates ---- */

// The wiped animals of the game, met in the 2D encounter: every piece
// scrubbed reveals the screen's Take button.
TEST(PollutionCleaningInTheGame, WipingEveryPieceRevealsTake) {
  struct Case {
    Animal animal;
    std::size_t pieces;
    bool dolphin;
  };
  for (const Case& c : {Case{Animal::Dolphin, 5, true}, Case{Animal::ButterflyFish, 4, false},
                        Case{Animal::GreenSeaTurtle, 4, false}}) {
    SCOPED_TRACE(ToString(c.animal));
    platform::ar::ScopedSimulatedDevice device(Phone(platform::ar::DeviceAvailability::Unsupported));
    auto audio = std::make_shared<engine::RecorderOutput>();
    content::GameSession::Options options;
    // The recorder is attached before the first scene loads, so no sound of the session escapes
    // it.
    options.beforeFirstScene = [&](engine::Runtime& r) { engine::AudioSystem::Of(r).SetOutput(audio); };
    content::GameSession game(options);
    auto& rt = game.runtime();
    rt.RunFor(0.1, kFrame);
    auto bag = std::make_shared<SharedData>();
    bag->Put(SharedDataKeys::ScannedAnimal, c.animal);
    bag->Put(SharedDataKeys::QrScannedLocation, QrCodeLocation::Home);
    ScreenManager::Instance()->ShowScreen<SeeIn2dScreen>(SceneNames::ArScene, bag, false, false);
    ASSERT_TRUE(rt.RunUntil(
        [] {
          auto* screen = ScreenManager::Instance()->ActiveScreen();
          return screen && dynamic_cast<SeeIn2dScreen*>(screen) && screen->object().activeInHierarchy();
        },
        2, kFrame));
    auto* screen = dynamic_cast<SeeIn2dScreen*>(ScreenManager::Instance()->ActiveScreen());
    SceneObject* animal = content::Model(screen->placedItem());
    ASSERT_NE(animal, nullptr);
    rt.RunFor(0.5, kFrame);

    std::vector<SceneObject*> pieces;
    for (std::size_t i = 1; i <= c.pieces; ++i) {
      // The dolphin template has its pieces directly under the animal, the others keep them in a
      // "Pollution" child, so the path differs.
      SceneObject* p = animal->FindChild(c.dolphin ? "foo" + std::to_string(i) : "Pollution/foo" + std::to_string(i));
      ASSERT_NE(p, nullptr) << i;
      pieces.push_back(p);
    }
    auto* camera = engine::Camera::main(rt);
    ASSERT_NE(camera, nullptr);
    auto& input = engine::Input::Of(rt);
    auto* takeAnimator = screen->takeBtn->GetComponent<engine::anim::Animator>();
    for (SceneObject* p : pieces) {
      // A piece takes six frames: down, four moves and up. Five pieces need 30 frames, under half
      // a second, so the first is still there when the last is touched and Take must not be
      // showing yet.
      EXPECT_FALSE(takeAnimator->IsInState("Shown"));
      Vec3 at = camera->WorldToScreenPoint(p->position());
      input.TouchDown(0, {at.x, at.y});
      rt.Step(kFrame);
      for (int i = 0; i < 4; ++i) {
        // Alternates between two pixels left and two pixels right, so the position changes each
        // frame and every one of the four counts as a move.
        input.TouchMove(0, {at.x + (i % 2 ? 2.0f : -2.0f), at.y});
        rt.Step(kFrame);
      }
      input.TouchUp(0, {at.x, at.y});
      rt.Step(kFrame);
    }
    rt.RunFor(1.2, kFrame);
    for (SceneObject* p : pieces) EXPECT_FALSE(p->activeSelf()) << p->name();
    EXPECT_TRUE(takeAnimator->IsInState("Shown"));
    if (c.dolphin) {
      EXPECT_TRUE(animal->GetComponent<engine::anim::Animator>()->IsInState("Rescued"));
    }
    EXPECT_GE(audio->Count("Wipe") + audio->Count("Tap"), 1);
  }
}

}  // namespace
