#include "content/templates/HoldTemplates.h"

// Index: PICTURES AND MOTION, THE SEAL, THE PENGUIN, TAPPED RUBBISH, THE SHARK.

#include <string>

#include "content/art/Art.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/render/QuadRenderer.h"
#include "engine/resources/Resources.h"
#include "game/rescue/CuttingController.h"
#include "game/rescue/OrcaInteractionV2.h"
#include "game/rescue/PteroisController.h"
#include "game/rescue/RubbishBehavior.h"
#include "game/rescue/SealInteraction.h"
#include "game/rescue/SharkInteraction.h"
#include "game/rescue/TakeButtonActivation.h"

namespace kelvorn::content {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using engine::anim::AnimationClip;
using engine::anim::ControllerBuilder;

bool HasHoldRescue(Animal animal) {
  switch (animal) {
    case Animal::Seal:
    case Animal::Penguin:
    case Animal::KillerWhale:
    case Animal::Pterois:
    case Animal::GreatWhiteShark: return true;
    default: return false;
  }
}

namespace {

/* ---- PICTURES AND MOTION ---- */

// In front of the animal's picture, nearer the camera (which looks along +z).
constexpr float kFront = -0.14f;

SceneObject& Picture(engine::Runtime& rt, SceneObject& parent, const std::string& name, std::string_view sprite,
                     Vec3 at, Vec2 size) {
  auto& o = rt.CreateObject(name, &parent);
  o.SetLocalPosition(at);
  auto& quad = o.AddComponent<engine::QuadRenderer>();
  quad.texture = Sprite(sprite);
  quad.size = size;
  return o;
}

// Method names the animal's own animation calls on its template.
struct Calls {
  std::string greet;    // as it appears
  std::string waiting;  // once per waiting loop, first after the guide's greeting
  std::string rescued;  // as its rescued animation starts
  std::string happy;    // at the start of every happy loop
};

// Greet, wait in trouble (a struggling wiggle), rescued ("play": a leap),
// then swim happily.
engine::anim::ControllerPtr AnimalMotion(const Calls& calls) {
  auto greet = std::make_shared<AnimationClip>(1.2f);
  greet->PositionTrack("Body", {{0, {0, 0, 0}}, {0.6f, {0, 0.12f, 0}}, {1.2f, {0, 0, 0}}});
  if (!calls.greet.empty()) greet->AddEvent(0.1f, calls.greet);
  auto waiting = std::make_shared<AnimationClip>(6.0f);
  std::vector<engine::anim::Key<Vec3>> wiggle;
  for (int i = 0; i <= 24; ++i) wiggle.push_back({0.25f * float(i), {i % 2 ? 0.035f : -0.035f, 0, 0}});
  wiggle.front().value = wiggle.back().value = {0, 0, 0};
  waiting->PositionTrack("Body", wiggle);
  if (!calls.waiting.empty()) waiting->AddEvent(4.3f, calls.waiting);
  auto rescued = std::make_shared<AnimationClip>(1.0f);
  rescued->PositionTrack("Body", {{0, {0, 0, 0}}, {0.4f, {0, 0.5f, 0}}, {1.0f, {0, 0, 0}}})
      .ScaleTrack("Body", {{0, Vec3::One()}, {0.4f, {1.12f, 1.12f, 1}}, {1.0f, Vec3::One()}});
  if (!calls.rescued.empty()) rescued->AddEvent(0.05f, calls.rescued);
  auto happy = std::make_shared<AnimationClip>(3.0f);
  happy->PositionTrack("Body", {{0, {0, 0, 0}}, {1.5f, {0, 0.08f, 0}}, {3.0f, {0, 0, 0}}});
  if (!calls.happy.empty()) happy->AddEvent(0, calls.happy);

  ControllerBuilder b;
  b.Trigger("play");
  b.State("Greet", greet).Default();
  b.State("Waiting", waiting).Loop();
  b.State("Rescued", rescued);
  b.State("Happy", happy).Loop();
  b.Transition("Greet", "Waiting").ExitTime(1);
  b.Transition("Greet", "Rescued").When("play");
  b.Transition("Waiting", "Rescued").When("play");
  b.Transition("Rescued", "Happy").ExitTime(1);
  return b.Build();
}

// Adds to `clip` a part that drops away from `from` towards `side`, gone
// after 1 s.
AnimationClip& FallAway(AnimationClip& clip, const std::string& path, Vec3 from, float side) {
  return clip.PositionTrack(path, {{0, from}, {1.0f, from + Vec3{side * 0.6f, -1.4f, 0}}})
      .ScaleTrack(path, {{0, Vec3::One()}, {1.0f, {0.6f, 0.6f, 1}}})
      .ActiveTrack(path, {{0, true}, {1.0f, false}});
}

std::shared_ptr<AnimationClip> FallsAway(const std::string& path, Vec3 from, float side) {
  auto clip = std::make_shared<AnimationClip>(1.0f);
  FallAway(*clip, path, from, side);
  return clip;
}

/* ---- THE SEAL ---- */

constexpr Vec3 kLeftNetAt{-0.42f, -0.1f, kFront};
constexpr Vec3 kRightNetAt{0.56f, -0.1f, kFront};
constexpr Vec2 kNetHalf{1.02f, 1.36f};

// Torn, the other half no longer holds: it slips down the seal by itself
// and hangs there until the net is cleared away.
constexpr Vec3 kSlip{0, -0.95f, 0};

std::shared_ptr<AnimationClip> HalfFallsOtherSlips(const std::string& falls, Vec3 fallsFrom, float side,
                                                   const std::string& slips, Vec3 slipsFrom) {
  auto clip = std::make_shared<AnimationClip>(2.5f);
  FallAway(*clip, falls, fallsFrom, side)
      .PositionTrack(slips, {{1.0f, slipsFrom}, {2.5f, slipsFrom + kSlip}})
      .ScaleTrack(slips, {{1.0f, Vec3::One()}, {2.5f, {0.85f, 0.85f, 1}}});
  return clip;
}

// Each half drops on its own trigger; the other may follow later.
engine::anim::ControllerPtr NetFalls() {
  ControllerBuilder b;
  b.Trigger("playLeft");
  b.Trigger("playRight");
  b.State("Whole").Default();
  b.State("LeftGone", HalfFallsOtherSlips("leftNet", kLeftNetAt, -1, "rightNet", kRightNetAt));
  b.State("RightGone", HalfFallsOtherSlips("rightNet", kRightNetAt, 1, "leftNet", kLeftNetAt));
  b.State("BothGoneLeftFirst", FallsAway("rightNet", kRightNetAt + kSlip, 1));
  b.State("BothGoneRightFirst", FallsAway("leftNet", kLeftNetAt + kSlip, -1));
  b.Transition("Whole", "LeftGone").When("playLeft");
  b.Transition("Whole", "RightGone").When("playRight");
  b.Transition("LeftGone", "BothGoneLeftFirst").When("playRight");
  b.Transition("RightGone", "BothGoneRightFirst").When("playLeft");
  return b.Build();
}

void BuildSeal(engine::Runtime& rt, SceneObject& root) {
  // It cries for help now and then while caught, never over the guide's
  // greeting, and calls happily as it leaps free.
  root.GetComponent<engine::anim::Animator>()->controller =
      AnimalMotion({.waiting = "SealScreamHelp", .rescued = "SealHappyVoice"});
  auto& net = rt.CreateObject("Net", &root);
  net.AddComponent<engine::anim::Animator>().controller = NetFalls();
  for (auto [name, sprite, at] : {std::tuple{"leftNet", "NetHalfLeft", kLeftNetAt},
                                  std::tuple{"rightNet", "NetHalfRight", kRightNetAt}}) {
    auto& half = Picture(rt, net, name, sprite, at, kNetHalf);
    half.AddComponent<engine::BoxCollider>().size = {kNetHalf.x, kNetHalf.y, 0.05f};
  }
  auto& seal = root.AddComponent<SealInteraction>();
  seal.net = &net;
  seal.netAnim = net.GetComponent<engine::anim::Animator>();
  seal.sealAnim = root.GetComponent<engine::anim::Animator>();
  seal.takeBTNactivation = root.GetComponent<TakeButtonActivation>();
  seal.audio = &root.AddComponent<engine::AudioSource>();
  seal.helpVoice = engine::Resources::LoadAudioClip("Audio/Calls/SealHelp");
  seal.savedVoice = engine::Resources::LoadAudioClip("Audio/Calls/SealHappy");
}

/* ---- THE PENGUIN ---- */

constexpr Vec3 kRingAt{0.03f, -0.3f, kFront};
constexpr Vec2 kRingHalf{0.8f, 0.4f};

engine::anim::ControllerPtr RingPieceFalls(Vec3 from, float side, bool carriesHint) {
  auto falls = FallsAway("", from, side);
  if (carriesHint) falls->ActiveTrack("CutHint", {{0, false}});
  ControllerBuilder b;
  b.Trigger("play");
  b.State("Whole").Default();
  b.State("Falls", falls);
  b.Transition("Whole", "Falls").When("play");
  return b.Build();
}

void BuildPenguin(engine::Runtime& rt, SceneObject& root) {
  root.GetComponent<engine::anim::Animator>()->controller = AnimalMotion({});
  // The ring itself is what the finger cuts; its halves only show it.
  auto& ring = rt.CreateObject("Ring", &root);
  ring.SetTag("rubbish");
  ring.SetLocalPosition(kRingAt);
  ring.AddComponent<engine::BoxCollider>().size = {2 * kRingHalf.x, kRingHalf.y + 0.1f, 0.05f};
  const Vec3 leftAt{-kRingHalf.x / 2, 0, 0}, rightAt{kRingHalf.x / 2, 0, 0};
  auto& left = Picture(rt, ring, "RingLeft", "RingLeft", leftAt, kRingHalf);
  left.AddComponent<engine::anim::Animator>().controller = RingPieceFalls(leftAt, -1, true);
  auto& right = Picture(rt, ring, "RingRight", "RingRight", rightAt, kRingHalf);
  right.AddComponent<engine::anim::Animator>().controller = RingPieceFalls(rightAt, 1, false);
  // Where to cut, over the join; it goes as the cut is made.
  Picture(rt, left, "CutHint", "CutHint", {kRingHalf.x / 2, 0.16f, -0.02f}, {0.32f, 0.6f});

  auto& cutter = root.AddComponent<CuttingController>();
  cutter.rubbish = {engine::Ref<SceneObject>(&ring)};
  cutter.leftPiece = left.GetComponent<engine::anim::Animator>();
  cutter.rightPiece = right.GetComponent<engine::anim::Animator>();
  cutter.mainTemplateanim = root.GetComponent<engine::anim::Animator>();
  cutter.tbActivation = root.GetComponent<TakeButtonActivation>();
}

/* ---- TAPPED RUBBISH ---- */

// Bobs gently to be tapped; "play" pops it away.
engine::anim::ControllerPtr LitterMotion() {
  static const auto controller = [] {
    auto floating = std::make_shared<AnimationClip>(1.6f);
    floating->ScaleTrack("", {{0, Vec3::One()}, {0.8f, {1.07f, 1.07f, 1}}, {1.6f, Vec3::One()}});
    auto gone = std::make_shared<AnimationClip>(0.45f);
    gone->ScaleTrack("", {{0, Vec3::One()}, {0.12f, {1.25f, 1.25f, 1}}, {0.45f, {0.05f, 0.05f, 1}}})
        .ActiveTrack("", {{0.45f, false}});
    ControllerBuilder b;
    b.Trigger("play");
    b.State("Floating", floating).Default().Loop();
    b.State("Gone", gone);
    b.Transition("Floating", "Gone").When("play");
    return b.Build();
  }();
  return controller;
}

struct Litter {
  const char* name;
  const char* sprite;
  Vec3 at;
  Vec2 size;
};

void AddLitter(engine::Runtime& rt, SceneObject& parent, const Litter& l) {
  auto& piece = Picture(rt, parent, l.name, l.sprite, l.at, l.size);
  piece.SetTag("rubbish");
  // Never smaller than a child's fingertip.
  piece.AddComponent<engine::BoxCollider>().size = {std::max(l.size.x, 0.5f), std::max(l.size.y, 0.5f), 0.05f};
  piece.AddComponent<engine::anim::Animator>().controller = LitterMotion();
  piece.AddComponent<engine::AudioSource>().clip = engine::Resources::LoadAudioClip("Audio/Effects/Tap");
  piece.AddComponent<RubbishBehavior>();
}

void BuildKillerWhale(engine::Runtime& rt, SceneObject& root) {
  root.GetComponent<engine::anim::Animator>()->controller = AnimalMotion({});
  for (const Litter& l : {Litter{"Bag", "LitterBag", {-0.78f, 0.02f, kFront}, {0.62f, 0.69f}},
                          Litter{"Bottle", "LitterBottle", {0.38f, 0.3f, kFront}, {0.3f, 0.6f}}})
    AddLitter(rt, root, l);
  root.AddComponent<OrcaInteractionV2>();  // reveals Take itself, at the second piece
}

void BuildPterois(engine::Runtime& rt, SceneObject& root) {
  root.GetComponent<engine::anim::Animator>()->controller = AnimalMotion({});
  for (const Litter& l : {Litter{"Cup", "LitterCup", {-1.0f, 0.72f, kFront}, {0.4f, 0.58f}},
                          Litter{"Can", "LitterCan", {0.95f, 0.78f, kFront}, {0.34f, 0.5f}},
                          Litter{"Bag", "LitterBag", {-1.05f, -0.3f, kFront}, {0.52f, 0.58f}},
                          Litter{"Bottle", "LitterBottle", {1.05f, -0.18f, kFront}, {0.28f, 0.56f}},
                          Litter{"Carton", "LitterCarton", {0.05f, 1.18f, kFront}, {0.38f, 0.55f}},
                          Litter{"Wrapper", "LitterWrapper", {-0.15f, 0.12f, kFront}, {0.55f, 0.38f}}})
    AddLitter(rt, root, l);
  root.AddComponent<PteroisController>();  // reveals Take itself, at the sixth piece
}

/* ---- THE SHARK ---- */

engine::anim::ControllerPtr IslandDrifts(Vec3 from) {
  auto drift = std::make_shared<AnimationClip>(1.2f);
  drift->PositionTrack("", {{0, from}, {1.2f, from + Vec3{-0.4f, -1.8f, 0}}})
      .ScaleTrack("", {{0, Vec3::One()}, {1.2f, {0.5f, 0.5f, 1}}})
      .ActiveTrack("", {{1.2f, false}});
  ControllerBuilder b;
  b.Trigger("play");
  b.State("Stuck").Default();
  b.State("Drifts", drift);
  b.Transition("Stuck", "Drifts").When("play");
  return b.Build();
}

void BuildShark(engine::Runtime& rt, SceneObject& root) {
  // The tap reveals nothing itself: the shark's happy swim after its rescued
  // leap reveals Take, again at every loop.
  root.GetComponent<engine::anim::Animator>()->controller = AnimalMotion({.happy = "ActivatingTakeButton"});
  // Line and rubbish caught round the shark; no colliders, so a tap
  // anywhere on the shark reaches the shark.
  const Vec3 islandAt{0, -0.02f, kFront};
  auto& island = rt.CreateObject("Island", &root);
  island.SetLocalPosition(islandAt);
  island.AddComponent<engine::anim::Animator>().controller = IslandDrifts(islandAt);
  Picture(rt, island, "FishingLine", "FishingLine", {0, 0, 0}, {1.9f, 0.9f});
  Picture(rt, island, "Bag", "LitterBag", {-0.55f, -0.22f, -0.01f}, {0.5f, 0.56f});
  Picture(rt, island, "Bottle", "LitterBottle", {0.12f, -0.32f, -0.01f}, {0.26f, 0.52f});
  Picture(rt, island, "Can", "LitterCan", {0.4f, 0.3f, -0.01f}, {0.28f, 0.4f});

  auto* body = root.FindChild("Body");
  auto& shark = body->AddComponent<SharkInteraction>();  // the tapped object is the shark's body
  shark.sharkAnimator = root.GetComponent<engine::anim::Animator>();
  shark.islandAnimator = island.GetComponent<engine::anim::Animator>();
}

}  // namespace

void BuildHoldRescue(engine::Runtime& rt, SceneObject& root, Animal animal) {
  switch (animal) {
    case Animal::Seal: BuildSeal(rt, root); break;
    case Animal::Penguin: BuildPenguin(rt, root); break;
    case Animal::KillerWhale: BuildKillerWhale(rt, root); break;
    case Animal::Pterois: BuildPterois(rt, root); break;
    case Animal::GreatWhiteShark: BuildShark(rt, root); break;
    default: break;
  }
}

}  // namespace kelvorn::content
