// What every rescue shares: the Take button revealer, a rubbish piece's
// removal, the touch ray, and the entry points for animation events.

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/physics/ParticleEmitter.h"
#include "game/rescue/PlayAnim.h"
#include "game/rescue/RubbishBehavior.h"
#include "game/rescue/TakeButtonActivation.h"
#include "game/rescue/TouchRay.h"
#include "tests/game/rescue/RescueScene.h"

using namespace kelvorn;
using namespace rescue_test;
using engine::SceneObject;
using platform::ar::DeviceAvailability;

namespace {

// The callback sets take before it returns, so the reference handed back is valid for as long as
// the scene lives. The animal has no animator or collider: the tests call the revealer directly.
TakeButtonActivation& AddAnimal(RescueScene& s, bool idle = false) {
  TakeButtonActivation* take = nullptr;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& o = r.CreateObject("Animal");
    take = &o.AddComponent<TakeButtonActivation>();
    take->isIdle = idle;
    return &o;
  });
  return *take;
}

/* ---- revealing the Take button ---- */

TEST(TakeButtonActivation, RevealsTheButtonOfThePhonesKind) {
  struct Case {
    const char* what;
    DeviceAvailability phone;
    bool expectAr;
  };
  const Case cases[] = {
      {"no AR: the 2D button", DeviceAvailability::Unsupported, false},
      {"AR: the AR button", DeviceAvailability::Supported, true},
      {"an AR install still to come counts as AR", DeviceAvailability::NeedsInstall, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RescueScene s(Phone(c.phone, 2));
    auto& take = AddAnimal(s);
    // The revealer looks for its button once the AR answer is in, so the frames have to pass
    // before takeBTN is read.
    s.Steps(3);
    SceneObject* expected = c.expectAr ? s.takeAr : s.take2d;
    SceneObject* other = c.expectAr ? s.take2d : s.takeAr;
    EXPECT_EQ(take.takeBTN.get(), expected);
    take.ActivatingTakeButton();
    EXPECT_TRUE(RescueScene::Fired(expected));
    EXPECT_FALSE(RescueScene::Fired(other));
    // Several interactions reveal once per frame after completion.
    take.ActivatingTakeButton();
    // Nothing re-arms the trigger between the two calls; the repeat has to leave it set and the
    // log clean.
    EXPECT_TRUE(RescueScene::Fired(expected));
    EXPECT_EQ(s.log.Count("takeBTN is not set."), 0);
  }
}

TEST(TakeButtonActivation, WithoutAButtonItLogsAndALaterLookUpCanSucceed) {
  RescueScene s(Phone(DeviceAvailability::Unsupported, 4));
  // A button hidden or tagged in another case does not count.
  s.take2d->SetTag("Take_2d");
  auto& hidden = RescueScene::Button(s.rt, "Hidden2d", "take_2d");
  hidden.SetActive(false);
  auto& take = AddAnimal(s);

  take.ActivatingTakeButton();  // the AR question is still open
  EXPECT_EQ(s.log.Count("takeBTN is not set."), 1);
  s.Steps(5);
  EXPECT_FALSE(take.takeBTN);
  take.ActivatingTakeButton();  // answered, but no active "take_2d"
  EXPECT_EQ(s.log.Count("takeBTN is not set."), 2);
  EXPECT_FALSE(RescueScene::Fired(s.take2d));
  EXPECT_FALSE(RescueScene::Fired(&hidden));

  // The button is looked up again each time the template becomes active;
  // the answer is known now, so at once.
  hidden.SetActive(true);
  // The button is made active before the template is switched off and on, since the look-up
  // happens on that switch. No frame is stepped before takeBTN is checked.
  take.object().SetActive(false);
  take.object().SetActive(true);
  EXPECT_EQ(take.takeBTN.get(), &hidden);
  take.ActivatingTakeButton();
  EXPECT_TRUE(RescueScene::Fired(&hidden));
  EXPECT_EQ(s.log.Count("takeBTN is not set."), 2);
}

TEST(TakeButtonActivation, AnIdleTemplateNeverRevealsAndWritesNothing) {
  // Both sides of the answer matter: a template that is not idle would log a line before it and
  // fire the button after it. An idle one does neither.
  for (bool answered : {false, true}) {
    SCOPED_TRACE(answered ? "after the AR answer" : "before the AR answer");
    RescueScene s(Phone(DeviceAvailability::Unsupported, 3));
    auto& take = AddAnimal(s, /*idle=*/true);
    if (answered) s.Steps(4);
    // Cleared just before the call, so entries from setting up the scene do not count against it.
    s.log.Clear();
    take.ActivatingTakeButton();
    EXPECT_FALSE(RescueScene::Fired(s.take2d));
    EXPECT_FALSE(RescueScene::Fired(s.takeAr));
    EXPECT_TRUE(s.log.Entries().empty());
  }
}

TEST(TakeButtonActivation, AnAnimationEventOfItsTemplateReachesIt) {
  RescueScene s;
  s.AnswerArQuestion();
  s.rt.Instantiate([](engine::Runtime& r) {
    auto& o = r.CreateObject("Crab");
    o.AddComponent<TakeButtonActivation>();
    // The event sits at 0.25 s of a 0.5 s clip, and the clip plays by itself as the default state.
    // Eight frames of 1/64 s reach 0.125 s, before the event; sixteen more reach 0.375 s, past it
    // but short of the clip's end.
    auto rescued = std::make_shared<engine::anim::AnimationClip>(0.5f);
    rescued->AddEvent(0.25f, "ActivatingTakeButton");
    engine::anim::ControllerBuilder b;
    b.State("Rescued", rescued).Default();
    o.AddComponent<engine::anim::Animator>().controller = b.Build();
    return &o;
  });
  s.Steps(8);
  EXPECT_FALSE(RescueScene::Fired(s.take2d));
  s.Steps(16);
  EXPECT_TRUE(RescueScene::Fired(s.take2d));
}

/* ---- removing a piece of rubbish ---- */

TEST(RubbishBehavior, APieceSoundsPlaysAndLetsTheNextRayThrough) {
  RescueScene s;
  SceneObject* piece = nullptr;
  SceneObject* behind = nullptr;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("Orca");
    behind = &r.CreateObject("Body", &root);
    // The body is larger and lies behind the piece, so the same screen point meets it as soon as
    // the piece stops blocking the ray.
    behind->SetPosition({0, 0, 1});
    behind->AddComponent<engine::BoxCollider>().size = {4, 4, 0.2f};
    piece = &r.CreateObject("Bottle", &root);
    piece->SetTag("rubbish");
    piece->AddComponent<engine::BoxCollider>().size = {1, 1, 0.2f};
    piece->AddComponent<engine::anim::Animator>().controller = HoldsPlay();
    piece->AddComponent<engine::AudioSource>().clip = Clip("Crunch");
    piece->AddComponent<RubbishBehavior>();
    // A part with a sound of its own is not the piece's sound.
    r.CreateObject("Label", piece).AddComponent<engine::AudioSource>().clip = Clip("Other");
    return &root;
  });
  s.Steps(1);  // the piece takes its parts before its first frame
  const auto at = s.ScreenPoint(*piece);
  // Shows that the piece blocks the ray first; without it, the last check would also pass for a
  // piece that was never in the way.
  ASSERT_EQ(TouchRay::Hit(s.rt, at), piece);

  piece->GetComponent<RubbishBehavior>()->RubbishIneraction();
  s.Steps(1);
  // Compared as a whole list: a second sound, such as the label's, fails the test as much as none.
  EXPECT_EQ(s.audio->ClipNames(), std::vector<std::string>{"Crunch"});
  EXPECT_EQ(s.audio->Last("Crunch")->source, "Bottle");
  EXPECT_TRUE(RescueScene::Fired(piece));
  EXPECT_FALSE(piece->GetComponent<engine::BoxCollider>()->enabled());
  EXPECT_TRUE(piece->activeSelf()) << "its animation hides it, not the removal";
  EXPECT_EQ(TouchRay::Hit(s.rt, at), behind) << "a removed piece cannot be hit again";
}

/* ---- the touch ray ---- */

TEST(TouchRay, TheFirstTouchIsTheOldestFinger) {
  RescueScene s;
  EXPECT_FALSE(TouchRay::FirstTouch(s.rt).has_value()) << "no finger, no step";
  // The older finger has the higher id, so picking the lowest id would give 1 and fail. The frame
  // between the two touches gives them an order in time.
  s.input().TouchDown(4, {100, 100});
  s.Steps(1);
  s.input().TouchDown(1, {500, 500});
  s.Steps(1);
  auto first = TouchRay::FirstTouch(s.rt);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->fingerId, 4);
  // Finger 4 has rested for a frame, whereas finger 1 has just landed, so the phase confirms which
  // of them was returned.
  EXPECT_EQ(first->phase, engine::TouchPhase::Stationary);
}

TEST(TouchRay, WhatTheRayPassesThrough) {
  struct Case {
    const char* what;
    void (*change)(SceneObject& cover);
    bool coverHit;
  };
  const Case cases[] = {
      {"a cover in the way is hit first", [](SceneObject&) {}, true},
      {"the ignore-raycast layer", [](SceneObject& o) { o.SetLayer(engine::Layers::IgnoreRaycast); }, false},
      {"another layer still counts", [](SceneObject& o) { o.SetLayer(5); }, true},
      {"a deactivated cover", [](SceneObject& o) { o.SetActive(false); }, false},
      {"a cover whose collider is off",
       [](SceneObject& o) { o.GetComponent<engine::BoxCollider>()->SetEnabled(false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RescueScene s;
    auto& piece = s.rt.CreateObject("foo1");
    piece.AddComponent<engine::BoxCollider>().size = {1, 1, 0.2f};
    auto& cover = s.rt.CreateObject("Cover");
    cover.SetPosition({0, 0, -2});
    cover.AddComponent<engine::BoxCollider>().size = {1, 1, 0.2f};
    // The change comes after the collider is added because one case switches that collider off. No
    // frame is stepped afterwards, so the ray has to see the change at once.
    c.change(cover);
    EXPECT_EQ(TouchRay::Hit(s.rt, s.ScreenPoint(piece)), c.coverHit ? &cover : &piece);
    EXPECT_EQ(TouchRay::Hit(s.rt, {5, 5}), nullptr) << "a corner of the screen hits nothing";
  }
}

/* ---- entry points for animation events ---- */

TEST(PlayAnim, EntryPointsFromCodeAndFromAnimationEvents) {
  RescueScene s;
  PlayAnim* withParticle = nullptr;
  PlayAnim* bare = nullptr;
  engine::ParticleEmitter* emitter = nullptr;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("Walrus");
    auto& net = r.CreateObject("Net", &root);
    withParticle = &net.AddComponent<PlayAnim>();
    emitter = &r.CreateObject("Bubbles", &root).AddComponent<engine::ParticleEmitter>();
    withParticle->particle = emitter;
    bare = &r.CreateObject("Can", &root).AddComponent<PlayAnim>();
    return &root;
  });
  s.Steps(2);
  // The emitter must be running to begin with, or the later check that it stopped would prove
  // nothing.
  ASSERT_TRUE(emitter->isEmitting());

  // The controller is looked up at each call: one added later is found.
  bare->PlayAnimation();
  EXPECT_EQ(s.log.CountLevel(engine::LogLevel::Error), 0);
  bare->object().AddComponent<engine::anim::Animator>().controller = HoldsPlay();
  bare->PlayAnimation();
  EXPECT_TRUE(RescueScene::Fired(&bare->object()));
  EXPECT_FALSE(RescueScene::Fired(&withParticle->object()));

  bare->StopParticle();  // none set: nothing happens
  EXPECT_TRUE(emitter->isEmitting());
  withParticle->StopParticle();
  EXPECT_FALSE(emitter->isEmitting());

  bare->DeactiveRubbish();
  EXPECT_FALSE(bare->object().activeSelf());
  EXPECT_TRUE(withParticle->object().activeSelf());

  // The same three by name, from an animation of the template.
  RescueScene t;
  SceneObject* net = nullptr;
  engine::ParticleEmitter* bubbles = nullptr;
  t.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("Seal");
    net = &r.CreateObject("Net", &root);
    bubbles = &r.CreateObject("Bubbles", &root).AddComponent<engine::ParticleEmitter>();
    net->AddComponent<PlayAnim>().particle = bubbles;
    auto clip = std::make_shared<engine::anim::AnimationClip>(1.0f);
    // The checks below fall between the events: 16, 32 and 48 frames of 1/64 s are 0.25, 0.5 and
    // 0.75 s, each past one more event at 0.2, 0.4 and 0.6 s. All lie within the 1 s clip.
    clip->AddEvent(0.2f, "PlayAnimation").AddEvent(0.4f, "StopParticle").AddEvent(0.6f, "DeactiveRubbish");
    engine::anim::ControllerBuilder b;
    // No transition uses "play", so firing it leaves the state "Free" running and the later two
    // events still come.
    b.Trigger("play");
    b.State("Free", clip).Default();
    net->AddComponent<engine::anim::Animator>().controller = b.Build();
    return &root;
  });
  t.Steps(16);  // 0.25 s
  EXPECT_TRUE(RescueScene::Fired(net));
  EXPECT_TRUE(bubbles->isEmitting());
  t.Steps(16);
  EXPECT_FALSE(bubbles->isEmitting());
  EXPECT_TRUE(net->activeSelf());
  t.Steps(16);
  EXPECT_FALSE(net->activeSelf());
}

}  // namespace
