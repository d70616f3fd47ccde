// Closing the manta's pipes: by swipes anywhere on the screen (SwipeInput,
// with its stored pipe count) and by taps on the valves (MantaController).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/ParticleEmitter.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/rescue/MantaController.h"
#include "game/rescue/SwipeInput.h"
#include "tests/game/rescue/RescueScene.h"

using namespace kelvorn;
using namespace rescue_test;
using engine::SceneObject;
using engine::Vec2;

namespace {

/* ---- swipes ---- */

struct Pipe {
  SceneObject* root = nullptr;
  SwipeInput* swipe = nullptr;
  engine::ParticleEmitter* stream = nullptr;
  SceneObject* manta = nullptr;
};

// Puts a SwipeInput on the root, with the stream and the manta's animator on separate children.
// errorRange is how far a drag may stray across its main axis: with the default 50, an offset of
// (100, 10) passes and (100, 60) does not.
Pipe BuildPipe(RescueScene& s, float errorRange = 50) {
  Pipe p;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("MantaScene");
    p.root = &root;
    auto& stream = r.CreateObject("Stream", &root);
    p.stream = &stream.AddComponent<engine::ParticleEmitter>();
    p.manta = &r.CreateObject("Manta", &root);
    p.manta->AddComponent<engine::anim::Animator>().controller = HoldsPlay();
    p.swipe = &root.AddComponent<SwipeInput>();
    p.swipe->errorRange = errorRange;
    p.swipe->particle = p.stream;
    p.swipe->showMantaAnimator = p.manta->GetComponent<engine::anim::Animator>();
    return &root;
  });
  // SwipeInput reads the stored pipe count when it starts, so this frame must run before a test
  // drags or looks at the log. A test that wants another count has to store it before calling this
  // function.
  s.Steps(1);
  return p;
}

// One finger down at `from`, then one frame at each offset from there, then up.
void Drag(RescueScene& s, Vec2 from, const std::vector<Vec2>& offsets, bool lift = true) {
  s.Down(from);
  for (Vec2 d : offsets) {
    s.input().TouchMove(0, from + d);
    s.Steps(1);
  }
  // Lifting resets direction and swiping, so a test that reads them passes lift = false and calls
  // Up itself. With no offsets the finger rises where it went down, since back() on an empty
  // vector is undefined.
  if (lift) s.Up(from + (offsets.empty() ? Vec2{} : offsets.back()));
}

// A frame is judged by its length, its longer axis and its drift across that axis. (5, 3) is about
// 5.8 pixels long and is dropped; (40, 40) is taken as vertical, and its x of 40 is within 50;
// (60, 200) is vertical too, but 60 is out of range.
TEST(SwipeInput, ClassifiesEachMovedFrameFromWhereTheTouchBegan) {
  struct Case {
    const char* what;
    std::vector<Vec2> moves;  // offsets from the start, one per moved frame
    int counter;
    // The rate starts at 500. A counted right swipe takes 150 off and a counted left swipe gives
    // 150 back, so two rights and a left end at 500 - 300 + 150 = 350.
    float emission;
    SwipeDirection direction;
    bool swiping;
    std::vector<const char*> logs;  // lines written, in order
  } cases[] = {
      {"one swipe right thins the stream", {{100, 10}}, 1, 350, SwipeDirection::Right, true, {"Swipe Right"}},
      {"three swipes right", {{20, 0}, {40, 0}, {60, 0}}, 3, 50, SwipeDirection::Right, true,
       {"Swipe Right", "Swipe Right", "Swipe Right"}},
      {"a right drag off its line counts nothing", {{100, 60}}, 0, 500, SwipeDirection::None, false, {}},
      {"left at zero only names the direction", {{-100, 0}}, 0, 500, SwipeDirection::Left, true, {"Swipe Left"}},
      {"left after two rights undoes one", {{30, 0}, {60, 0}, {-30, 0}}, 1, 350, SwipeDirection::Left, true,
       {"Swipe Right", "Swipe Right", "Swipe Left"}},
      {"up changes nothing", {{0, 100}}, 0, 500, SwipeDirection::Up, true, {"Swipe Up"}},
      {"down changes nothing", {{5, -100}}, 0, 500, SwipeDirection::Down, true, {"Swipe Down"}},
      {"a vertical drag off its line counts nothing", {{60, 200}}, 0, 500, SwipeDirection::None, false, {}},
      {"eight pixels are not yet a swipe", {{5, 3}}, 0, 500, SwipeDirection::None, false, {}},
      {"a diagonal is vertical and needs its x in range", {{40, 40}}, 0, 500, SwipeDirection::Up, true,
       {"Swipe Up"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RescueScene s;
    Pipe p = BuildPipe(s);
    s.log.Clear();
    Drag(s, {500, 900}, c.moves, false);
    EXPECT_EQ(p.swipe->swipeCounter(), c.counter);
    EXPECT_FLOAT_EQ(p.swipe->psEmission(), c.emission);
    EXPECT_FLOAT_EQ(p.stream->rateOverTime, c.emission) << "the stream follows every touched frame";
    EXPECT_EQ(p.swipe->direction, c.direction);
    EXPECT_EQ(p.swipe->swiping, c.swiping);
    std::vector<std::string> written;
    // rfind with position 0 is a prefix test, so the counter lines and other output do not disturb
    // the comparison.
    for (const auto& e : s.log.Entries())
      if (e.text.rfind("Swipe ", 0) == 0) written.push_back(e.text);
    EXPECT_EQ(written, std::vector<std::string>(c.logs.begin(), c.logs.end()));
    EXPECT_TRUE(p.stream->isPlaying());
    EXPECT_EQ(p.swipe->lockedPipesCounter(), 0);

    // Lifting the finger ends the swipe; the counts stay.
    s.Up(Vec2{500, 900} + (c.moves.empty() ? Vec2{} : c.moves.back()));
    EXPECT_FALSE(p.swipe->swiping);
    EXPECT_EQ(p.swipe->direction, SwipeDirection::None);
    EXPECT_EQ(p.swipe->swipeCounter(), c.counter);
  }
}

TEST(SwipeInput, OneLongDragClosesAPipeAndTheCountIsStored) {
  RescueScene s;
  Pipe p = BuildPipe(s);
  EXPECT_TRUE(s.log.Contains("Counter:  0"));
  // Four moved frames beyond eight pixels, as a slow drag to the right.
  Drag(s, {100, 900}, {{10, 0}, {20, 0}, {30, 0}, {40, 0}}, false);
  // Swipes one to three bring the rate from 500 to 50. The fourth closes the pipe: the stream
  // stops, the locked count goes up and is stored, and the swipe counter returns to 0.
  EXPECT_FALSE(p.stream->isPlaying()) << "the fourth swipe stops the stream";
  EXPECT_EQ(p.swipe->lockedPipesCounter(), 1);
  EXPECT_EQ(p.swipe->swipeCounter(), 0);
  EXPECT_EQ(s.rt.prefs().GetInt("LockedPipesCounter", -1), 1);
  EXPECT_TRUE(s.log.Contains("Counter:  1"));
  // One second outlasts the 0.7 s delay of the manta's animation, so a start scheduled too early
  // would show by now.
  s.RunTo(s.now() + 1);
  EXPECT_FALSE(RescueScene::Fired(p.manta)) << "one pipe is not three";

  // The stream is not refilled: four more swipes close the next pipe.
  for (int x = 50; x <= 80; x += 10) {
    s.input().TouchMove(0, {100.0f + float(x), 900});
    s.Steps(1);
  }
  EXPECT_EQ(p.swipe->lockedPipesCounter(), 2);
  // From 50 the rate loses 150 three times: 50 - 450 = -400. Eight swipes thus cost 900, not 1200,
  // because the swipe that closes a pipe takes nothing off.
  EXPECT_FLOAT_EQ(p.swipe->psEmission(), -400) << "it keeps falling, with no floor";
}

TEST(SwipeInput, TheThirdPipeShowsTheManta07sLaterAndStoresZero) {
  RescueScene s;
  s.rt.prefs().SetInt("LockedPipesCounter", 2);
  Pipe p = BuildPipe(s);
  EXPECT_TRUE(s.log.Contains("Counter:  2")) << "read when it starts";
  Drag(s, {100, 900}, {{10, 0}, {20, 0}, {30, 0}, {40, 0}}, false);
  const double closed = s.now();  // the fourth moved frame
  EXPECT_TRUE(s.log.Contains("Counter:  3"));
  EXPECT_EQ(p.swipe->lockedPipesCounter(), 0);
  // Reaching three resets the count in the component and in the store, so the next manta begins at
  // 0. The fallback of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(s.rt.prefs().GetInt("LockedPipesCounter", -1), 0);
  s.Up({140, 900});
  // The microsecond keeps a frame that lands on 0.7 s out of this run, and the single step after
  // it supplies that frame.
  s.RunTo(closed + 0.7 - 1e-6);
  EXPECT_FALSE(RescueScene::Fired(p.manta)) << "not before 0.7 s";
  s.Steps(1);
  EXPECT_TRUE(RescueScene::Fired(p.manta));
}

TEST(SwipeInput, EverySwipeInputHearsASwipeAnywhereAndANewFingerRestartsTheMeasure) {
  RescueScene s;
  Pipe a = BuildPipe(s), b = BuildPipe(s);
  // Nowhere near any collider: there is no ray test.
  Drag(s, {5, 5}, {{100, 0}}, false);
  EXPECT_EQ(a.swipe->swipeCounter(), 1);
  EXPECT_EQ(b.swipe->swipeCounter(), 1);

  // A second finger's begin replaces the start: its small move is no swipe,
  // and the first finger is now measured from the second's start too.
  s.Down({800, 900}, 1);
  s.input().TouchMove(1, {803, 900});
  s.Steps(1);
  EXPECT_EQ(a.swipe->swipeCounter(), 1);
  // The two possible starts give different answers here. From (5, 5), where the first finger went
  // down, the offset is (895, 900), vertical and far out of range; from (800, 900) it is (100, 5),
  // a right swipe.
  s.input().TouchMove(0, {900, 905});
  s.Steps(1);
  EXPECT_EQ(a.swipe->swipeCounter(), 2) << "900 - 800 to the right";
}

/* ---- valves ---- */

struct Valves {
  SceneObject* root = nullptr;
  MantaController* manta = nullptr;
  SceneObject* mantaBody = nullptr;
  std::vector<SceneObject*> valves;
  std::vector<engine::ParticleEmitter*> streams;
};

// The valves sit at x = -3, -1, 1 and 3, one unit wide, in front of a much larger manta collider.
// A ray that passes between them, or meets one whose collider is off, lands on the manta and not
// in empty space.
Valves BuildValves(RescueScene& s) {
  Valves v;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("MantaScene");
    v.root = &root;
    root.AddComponent<engine::AudioSource>().clip = Clip("Bolt", 0.3);
    v.mantaBody = &r.CreateObject("Manta", &root);
    v.mantaBody->SetPosition({0, 0, 2});
    v.mantaBody->AddComponent<engine::BoxCollider>().size = {20, 10, 0.2f};
    v.mantaBody->AddComponent<engine::anim::Animator>().controller = HoldsPlay();
    for (int i = 0; i < 4; ++i) {
      auto& valve = r.CreateObject("Valve" + std::to_string(i), &root);
      valve.SetTag(i < 3 ? "rubbish" : "Untagged");  // the last one is no valve
      valve.SetPosition({-3.0f + 2.0f * float(i), 0, 0});
      valve.AddComponent<engine::BoxCollider>().size = {1, 1, 0.2f};
      valve.AddComponent<engine::anim::Animator>().controller = HoldsPlay();
      auto& stream = r.CreateObject("Stream", &valve);  // below the valve
      v.streams.push_back(&stream.AddComponent<engine::ParticleEmitter>());
      v.valves.push_back(&valve);
    }
    v.manta = &root.AddComponent<MantaController>();
    v.manta->mantaAnim = v.mantaBody->GetComponent<engine::anim::Animator>();
    return &root;
  });
  s.Steps(1);
  return v;
}

void TapOn(RescueScene& s, const SceneObject& o) {
  s.input().Tap(s.ScreenPoint(o));
  s.Steps(2);
}

TEST(MantaController, AValveTurnsBoltsThenStopsItsStreamAndTheThirdFreesTheManta) {
  RescueScene s;
  Valves v = BuildValves(s);
  // One frame instead of TapOn's two, so that `tapped` is the time of the frame in which the ray
  // hits and the delays below can be checked to the frame.
  s.input().Tap(s.ScreenPoint(*v.valves[0]));
  s.Steps(1);
  const double tapped = s.now();
  EXPECT_TRUE(RescueScene::Fired(v.valves[0])) << "the valve turns at once";
  EXPECT_FALSE(v.valves[0]->GetComponent<engine::BoxCollider>()->enabled());
  // After a hit at t, the bolt sounds at t + 0.5 and the stream stops at t + 1. Both delays are
  // checked one frame early and again on time.
  s.RunTo(tapped + 0.5 - kFrame);
  EXPECT_EQ(s.audio->Count("Bolt"), 0);
  s.RunTo(tapped + 0.5);
  EXPECT_EQ(s.audio->Count("Bolt"), 1) << "the bolt after half a second";
  s.RunTo(tapped + 1 - kFrame);
  EXPECT_TRUE(v.streams[0]->isPlaying());
  s.RunTo(tapped + 1);
  EXPECT_FALSE(v.streams[0]->isPlaying()) << "the stream a second after";
  EXPECT_EQ(v.manta->counter(), 1);

  // The same valve again: its collider is off, the ray reaches the manta
  // behind, which is no valve. A tagless object counts nothing either.
  TapOn(s, *v.valves[0]);
  TapOn(s, *v.valves[3]);
  s.RunTo(s.now() + 1.1);
  EXPECT_EQ(v.manta->counter(), 1);
  EXPECT_TRUE(v.streams[3]->isPlaying());
  EXPECT_FALSE(RescueScene::Fired(v.mantaBody));

  TapOn(s, *v.valves[1]);
  TapOn(s, *v.valves[2]);
  // TapOn has already run one frame past the hit, so this stops short of the one-second mark, and
  // the next 0.2 s crosses it.
  s.RunTo(s.now() + 0.9);
  EXPECT_FALSE(RescueScene::Fired(v.mantaBody)) << "the third valve's stream has not stopped yet";
  s.RunTo(s.now() + 0.2);
  EXPECT_EQ(v.manta->counter(), 3);
  EXPECT_TRUE(RescueScene::Fired(v.mantaBody));
  EXPECT_EQ(s.audio->Count("Bolt"), 3);
}

TEST(MantaController, OnlyTheBeganFrameOfTheFirstFingerCounts) {
  RescueScene s;
  Valves v = BuildValves(s);
  // A finger that goes down beside the valves and slides over one.
  const Vec2 beside = s.ScreenPoint(*v.mantaBody) + Vec2{0, 200};
  // The touch begins 200 pixels above the manta's centre, clear of the valves. The slide then
  // brings it onto one, but as a move, which does not count.
  s.Down(beside);
  s.input().TouchMove(0, s.ScreenPoint(*v.valves[0]));
  s.Steps(3);
  // A second finger tapping a valve while the first is down.
  s.input().Tap(s.ScreenPoint(*v.valves[1]), 1);
  s.Steps(2);
  s.RunTo(s.now() + 1.2);
  EXPECT_FALSE(RescueScene::Fired(v.valves[0]));
  EXPECT_FALSE(RescueScene::Fired(v.valves[1]));
  EXPECT_EQ(v.manta->counter(), 0);
}

}  // namespace
