#include "content/templates/SwipeTemplates.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "content/art/Art.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Camera.h"
#include "engine/physics/ParticleEmitter.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/QuadRenderer.h"
#include "engine/resources/Resources.h"
#include "game/rescue/CameraFollow.h"
#include "game/rescue/DolphinsScream.h"
#include "game/rescue/EndAnimController.h"
#include "game/rescue/LookAt.h"
#include "game/rescue/PlayVoice.h"
#include "game/rescue/Seagull.h"
#include "game/rescue/SeagullAudioController.h"
#include "game/rescue/SwipeInput.h"
#include "game/rescue/WalrusAudioController.h"
#include "platform/ar/ARCameraManager.h"

namespace kelvorn::content {

using engine::Color;
using engine::SceneObject;
using engine::Vec3;
using engine::anim::AnimationClip;
using engine::anim::ControllerBuilder;

namespace {

engine::QuadRenderer& Quad(SceneObject& o, engine::TexturePtr texture, engine::Vec2 size, Color color = Color::White()) {
  auto& q = o.AddComponent<engine::QuadRenderer>();
  q.texture = std::move(texture);
  q.size = size;
  q.color = color;
  return q;
}

engine::AudioClipPtr Call(const char* name) { return engine::Resources::LoadAudioClip(std::string("Audio/Calls/") + name); }

/* ---- the manta ---- */

// Where the 2D set-up puts "pipes"; the template puts it there from the
// start, so the pipes stand in the same place in AR and in 2D.
constexpr Vec3 kPipesPlace{-3.95f, -0.080293596f, -4.65f};
constexpr std::array<float, 3> kPipeX{-0.95f, 0, 0.95f};
constexpr Color kDim{0.55f, 0.5f, 0.42f, 1};
constexpr Color kSludge{0.42f, 0.3f, 0.12f, 0.9f};

// Turns a pipe's wheel and shows a tick on it for every pipe the swipes have
// closed, and hands the stream of the next open pipe to the SwipeInput.
class PipeRow : public engine::Component {
 public:
  engine::Ref<SwipeInput> swipe;
  std::array<engine::Ref<SceneObject>, 3> valves, ticks;
  std::array<engine::Ref<engine::ParticleEmitter>, 3> streams;

 protected:
  void Start() override {
    // A pipe closed in an earlier encounter stays closed.
    int stored = std::clamp(runtime().prefs().GetInt(SwipeInput::kCounterKey, 0), 0, 2);
    for (int i = 0; i < stored; ++i) Close();
    _last = stored;
  }
  void LateUpdate() override {
    if (!swipe || swipe->lockedPipesCounter() == _last) return;
    _last = swipe->lockedPipesCounter();
    Close();
  }

 private:
  void Close() {
    if (_closed >= 3) return;
    int i = _closed++;
    if (streams[i]) streams[i]->Stop();
    if (valves[i]) valves[i]->SetLocalEulerAngles({0, 0, 45});
    if (ticks[i]) ticks[i]->SetActive(true);
    if (swipe && _closed < 3) swipe->particle = streams[_closed];
  }
  int _closed = 0;
  int _last = 0;
};

engine::anim::ControllerPtr HintSlide() {
  auto slide = std::make_shared<AnimationClip>(1.4f);
  slide->PositionTrack("", {{0, {-0.35f, -1.62f, -0.3f}}, {1.0f, {0.35f, -1.62f, -0.3f}}, {1.4f, {0.35f, -1.62f, -0.3f}}});
  ControllerBuilder b;
  b.State("Slide", slide).Default().Loop();
  return b.Build();
}

// SwipeInput reveals no Take button: the manta's rescued animation does, at
// its end, once the murk has cleared.
engine::anim::ControllerPtr MantaMotion() {
  auto greet = std::make_shared<AnimationClip>(1.2f);
  greet->PositionTrack("Body", {{0, {0, 0, 0}}, {0.6f, {0, 0.12f, 0}}, {1.2f, {0, 0, 0}}});
  auto swim = std::make_shared<AnimationClip>(3.0f);
  swim->PositionTrack("Body", {{0, {0, 0, 0}}, {1.5f, {0.06f, 0.05f, 0}}, {3.0f, {0, 0, 0}}});
  auto rescued = std::make_shared<AnimationClip>(1.2f);
  rescued->ColorTrack("Murk", {{0, Color::White()}, {0.8f, {1, 1, 1, 0}}})
      .ColorTrack("Body", {{0, kDim}, {0.8f, Color::White()}})
      .ActiveTrack("SwipeHint", {{0, false}})
      .PositionTrack("Body", {{0, {0, 0, 0}}, {0.5f, {0, 0.35f, 0}}, {1.2f, {0, 0, 0}}})
      .ScaleTrack("Body", {{0, Vec3::One()}, {0.5f, {1.12f, 1.12f, 1}}, {1.2f, Vec3::One()}})
      .AddEvent(1.2f, "ActivatingTakeButton");
  ControllerBuilder b;
  b.Trigger("play");
  b.State("Greet", greet).Default();
  b.State("Swim", swim).Loop();
  b.State("Rescued", rescued);
  b.State("Happy", swim).Loop();
  b.Transition("Greet", "Swim").ExitTime(1);
  b.Transition("Greet", "Rescued").When("play");
  b.Transition("Swim", "Rescued").When("play");
  b.Transition("Rescued", "Happy").ExitTime(1);
  return b.Build();
}

/* ---- voices ---- */

// A voice rig: an animation of its own whose events call the voice.
SceneObject& VoiceRig(engine::Runtime& rt, SceneObject& root, float length,
                      std::initializer_list<std::pair<float, const char*>> events) {
  auto& rig = rt.CreateObject("Voice", &root);
  auto clip = std::make_shared<AnimationClip>(length);
  for (auto& [at, method] : events) clip->AddEvent(at, method);
  ControllerBuilder b;
  b.State("Calls", clip).Default().Loop();
  rig.AddComponent<engine::anim::Animator>().controller = b.Build();
  return rig;
}

/* ---- the seagull ---- */

// The gull's moves, on its picture: walking paces, turning steps aside,
// eating pecks, taking off climbs, flying bobs high, gliding sinks slowly,
// landing comes down to idle. The greeting reveals the Take button, as for
// every animal that needs no rescue.
engine::anim::ControllerPtr SeagullMotion() {
  auto clip = [](float length) { return std::make_shared<AnimationClip>(length); };
  const Vec3 high{0, 1.1f, 0};
  auto greet = clip(1.2f);
  greet->PositionTrack("Body", {{0, {0, 0, 0}}, {0.6f, {0, 0.18f, 0}}, {1.2f, {0, 0, 0}}})
      .AddEvent(1.2f, "ActivatingTakeButton");
  auto idle = clip(2.0f);
  idle->PositionTrack("Body", {{0, {0, 0, 0}}, {1.0f, {0, 0.04f, 0}}, {2.0f, {0, 0, 0}}});
  auto walk = clip(1.6f);
  walk->PositionTrack("Body", {{0, {0, 0, 0}}, {0.4f, {0.15f, 0.06f, 0}}, {0.8f, {0.3f, 0, 0}},
                               {1.2f, {0.15f, 0.06f, 0}}, {1.6f, {0, 0, 0}}});
  auto walkLeft = clip(0.8f);
  walkLeft->PositionTrack("Body", {{0, {0, 0, 0}}, {0.8f, {-0.5f, 0, 0}}});
  auto walkRight = clip(0.8f);
  walkRight->PositionTrack("Body", {{0, {0, 0, 0}}, {0.8f, {0.5f, 0, 0}}});
  auto eat = clip(0.6f);
  eat->PositionTrack("Body", {{0, {0, 0, 0}}, {0.3f, {0.05f, -0.15f, 0}}, {0.6f, {0, 0, 0}}});
  auto takeoff = clip(0.8f);
  takeoff->PositionTrack("Body", {{0, {0, 0, 0}}, {0.8f, high}})
      .ScaleTrack("Body", {{0, Vec3::One()}, {0.2f, {1.1f, 0.85f, 1}}, {0.4f, Vec3::One()}, {0.6f, {1.1f, 0.85f, 1}},
                           {0.8f, Vec3::One()}})
      .AddEvent(0.05f, "PlayAudio");
  auto fly = clip(0.8f);
  fly->PositionTrack("Body", {{0, high}, {0.4f, high + Vec3{0, 0.12f, 0}}, {0.8f, high}})
      .ScaleTrack("Body", {{0, Vec3::One()}, {0.4f, {1.1f, 0.85f, 1}}, {0.8f, Vec3::One()}});
  auto flyLeft = clip(1.0f);
  flyLeft->PositionTrack("Body", {{0, high}, {1.0f, high + Vec3{-0.7f, 0.1f, 0}}});
  auto flyRight = clip(1.0f);
  flyRight->PositionTrack("Body", {{0, high}, {1.0f, high + Vec3{0.7f, 0.1f, 0}}});
  auto glide = clip(2.0f);
  glide->PositionTrack("Body", {{0, high}, {2.0f, high + Vec3{0, -0.3f, 0}}});
  auto landing = clip(0.9f);
  landing->PositionTrack("Body", {{0, high}, {0.9f, {0, 0, 0}}}).AddEvent(0.8f, "ChangeClip");

  ControllerBuilder b;
  b.Trigger("play");
  for (const char* name : {"idle", "walk", "walkleft", "walkright", "eat", "takeoff", "fly", "flyleft", "flyright",
                           "glide", "landing"})
    b.Bool(name);
  b.State("Greet", greet).Default();
  b.State("NonArSeagullIdle", greet);
  b.State("idle", idle).Loop();
  b.State("walk", walk).Loop();
  b.State("walkleft", walkLeft);
  b.State("walkright", walkRight);
  b.State("eat", eat).Loop();
  b.State("takeoff", takeoff);
  b.State("fly", fly).Loop();
  b.State("flyleft", flyLeft);
  b.State("flyright", flyRight);
  b.State("glide", glide);
  b.State("landing", landing);
  b.Transition("Greet", "idle").ExitTime(1);
  b.Transition("NonArSeagullIdle", "idle").ExitTime(1);
  const char* ground[] = {"idle", "walk", "walkleft", "walkright", "eat"};
  for (const char* from : ground) {
    for (const char* to : ground)
      if (std::string(from) != to) b.Transition(from, to).When(to);
    b.Transition(from, "takeoff").When("takeoff");
  }
  b.Transition("takeoff", "fly").ExitTime(1);
  const char* air[] = {"fly", "flyleft", "flyright", "glide"};
  for (const char* from : air) {
    for (const char* to : air)
      if (std::string(from) != to) b.Transition(from, to).When(to);
    b.Transition(from, "landing").When("landing");
  }
  b.Transition("landing", "idle").ExitTime(1);
  return b.Build();
}

// In the 2D scene the camera is the scene's fixed one: it follows the gull
// while it walks and flies, and the gull's picture keeps facing it. An AR
// camera is the phone's and is left alone.
//
// The follow is held within what the 2D backdrop can spare (its margin
// round the fixed camera's view, less what the camera's turn towards a
// lagging aim adds): a camera that went on after the gull would show the
// backdrop's edge as a dark band. Beyond that the gull is seen to fly.
class FlightCamera : public engine::Component {
 public:
  static constexpr float kFollowUp = 0.4f, kFollowDown = 0.2f, kFollowSide = 0.15f;

  engine::Ref<Seagull> seagull;
  engine::Ref<SceneObject> body;

 protected:
  void Start() override {
    auto* cam = engine::Camera::main(runtime());
    if (!cam || !body || cam->object().GetComponent<platform::ar::ARCameraManager>()) return;
    _camera = &cam->object();
    _home = _camera->position();
    _homeRotation = _camera->rotation();
    // Aimed level with the camera, so the animal stays where the screen's
    // layout put it until it moves.
    auto& aim = runtime().CreateObject("CameraAim", &object());
    _aimHome = {object().position().x, _home.y, object().position().z};
    aim.SetPosition(_aimHome);
    _aim = &aim;
    auto& follow = _camera->AddComponent<CameraFollow>();
    follow.target = &aim;
    follow.offset = _home - _aimHome;
    follow.smoothSpeed = 0.8f;  // slow enough that the gull is seen to move before the camera catches up
    _follow = &follow;
    auto& away = runtime().CreateObject("AwayFromCamera", &object());
    _away = &away;
    auto& look = body->AddComponent<LookAt>();
    look.target = &away;
    if (seagull) seagull->MainCamera = _camera;
  }
  // Before the camera's LateUpdate: it follows where the aim is put here.
  void Update() override {
    if (!_aim || !body) return;
    const Vec3 moved = body->position() - object().position();
    _aim->SetPosition(_aimHome + Vec3{std::clamp(moved.x, -kFollowSide, kFollowSide),
                                      std::clamp(moved.y, -kFollowDown, kFollowUp), 0});
  }
  void LateUpdate() override {
    // A point behind the picture, straight away from the camera: facing it
    // turns the picture's front to the camera without mirroring it.
    if (_camera && _away && body) _away->SetPosition(body->position() * 2 - _camera->position());
  }
  void OnDestroy() override {
    if (_follow) runtime().Destroy(_follow.get());
    if (_camera) {
      _camera->SetPosition(_home);
      _camera->SetRotation(_homeRotation);
    }
  }

 private:
  engine::Ref<SceneObject> _camera, _away, _aim;
  engine::Ref<CameraFollow> _follow;
  Vec3 _home{}, _aimHome{};
  engine::Quat _homeRotation{};
};

void AddSeagull(engine::Runtime& rt, SceneObject& root) {
  root.GetComponent<engine::anim::Animator>()->controller = SeagullMotion();
  auto& gull = root.AddComponent<Seagull>();
  // Its cry as it takes off; after its first landing it laughs instead.
  auto& flightVoice = root.AddComponent<engine::AudioSource>();
  flightVoice.clip = Call("Gull1");
  root.AddComponent<PlayVoice>().otherclip = Call("Gull2");
  auto& camera = root.AddComponent<FlightCamera>();
  camera.seagull = &gull;
  camera.body = root.FindChild("Body");

  auto& rig = VoiceRig(rt, root, 6, {{0, "BlurOff"}, {2.5f, "SeagullVoice"}, {5.9f, "BlurOn"}});
  auto& voice = rig.AddComponent<SeagullAudioController>();
  voice.audio = &rig.AddComponent<engine::AudioSource>();
  voice.mewa1 = Call("Gull1");
  voice.mewa2 = Call("Gull2");
}

/* ---- the end whale ---- */

// The mother and her baby greet, swim together, then swim off up into the
// distance; the background fades after them and the score screen follows.
// The greeting reveals Take as for every animal without a rescue; taking
// the pair leaves for the animal screen before the end plays out.
engine::anim::ControllerPtr ClosingMotion() {
  auto closing = std::make_shared<AnimationClip>(float(EndAnimController::kClosingSeconds));
  closing
      ->PositionTrack("Body", {{0, {0, 0, 0}},
                               {0.6f, {0, 0.18f, 0}},
                               {1.2f, {0, 0, 0}},
                               {3.5f, {0.08f, 0.1f, 0}},
                               {5.8f, {0, 0, 0}},
                               {8.0f, {-0.05f, 0.08f, 0}},
                               {11.5f, {1.2f, 1.6f, 0}},
                               {12.0f, {1.3f, 1.7f, 0}}})
      .ScaleTrack("Body", {{0, Vec3::One()}, {8.0f, Vec3::One()}, {11.5f, {0.25f, 0.25f, 1}}, {12.0f, {0.2f, 0.2f, 1}}})
      .AddEvent(1.2f, "ActivatingTakeButton");
  auto gone = std::make_shared<AnimationClip>(0.01f);
  gone->ActiveTrack("Body", {{0, false}});
  ControllerBuilder b;
  b.Trigger("play");
  b.State("Closing", closing).Default();
  b.State("Gone", gone);
  b.Transition("Closing", "Gone").ExitTime(1);
  return b.Build();
}

engine::anim::ControllerPtr BackgroundFade() {
  auto clear = std::make_shared<AnimationClip>(0.01f);
  clear->ColorTrack("", {{0, {0.03f, 0.06f, 0.16f, 0}}});
  auto fade = std::make_shared<AnimationClip>(float(EndAnimController::kFadeSeconds));
  fade->ColorTrack("", {{0, {0.03f, 0.06f, 0.16f, 0}}, {float(EndAnimController::kFadeSeconds), {0.03f, 0.06f, 0.16f, 1}}});
  ControllerBuilder b;
  b.Trigger("play");
  b.State("Clear", clear).Default();
  b.State("Faded", fade);
  b.Transition("Clear", "Faded").When("play");
  return b.Build();
}

void AddEndOfGame(engine::Runtime& rt, SceneObject& root) {
  root.GetComponent<engine::anim::Animator>()->controller = ClosingMotion();
  // Between the whales and the backdrop, wide enough to cover the screen there.
  auto& fade = rt.CreateObject("FadeBackground", &root);
  fade.SetLocalPosition({0, 0, 4.3f});
  Quad(fade, nullptr, {16, 16}, {0.03f, 0.06f, 0.16f, 0});
  auto& fader = fade.AddComponent<engine::anim::Animator>();
  fader.controller = BackgroundFade();
  root.AddComponent<EndAnimController>().fadeBackground = &fader;
}

}  // namespace

void BuildMantaRescue(engine::Runtime& rt, SceneObject& root) {
  root.GetComponent<engine::anim::Animator>()->controller = MantaMotion();
  if (auto* body = root.FindChild("Body")) body->GetComponent<engine::QuadRenderer>()->color = kDim;

  auto& murk = rt.CreateObject("Murk", &root);
  murk.SetLocalPosition({0, -0.05f, -0.1f});
  Quad(murk, Sprite("Murk"), {3.1f, 3.1f});

  auto& hint = rt.CreateObject("SwipeHint", &root);
  hint.SetLocalPosition({0, -1.62f, -0.3f});
  Quad(hint, Sprite("SwipeHint"), {1.3f, 0.65f});
  hint.AddComponent<engine::anim::Animator>().controller = HintSlide();

  auto& swipe = root.AddComponent<SwipeInput>();
  swipe.errorRange = 150;  // a child's swipe is seldom straight
  swipe.showMantaAnimator = root.GetComponent<engine::anim::Animator>();

  auto& pipes = rt.CreateObject("pipes", &root);
  pipes.SetLocalPosition(kPipesPlace);
  auto& row = root.AddComponent<PipeRow>();
  row.swipe = &swipe;
  for (int i = 0; i < 3; ++i) {
    auto& pipe = rt.CreateObject("Pipe" + std::to_string(i + 1), &pipes);
    pipe.SetLocalPosition(Vec3{kPipeX[i], 1.78f, -0.25f} - kPipesPlace);
    Quad(pipe, Sprite("Pipe"), {0.5f, 1.0f});
    auto& valve = rt.CreateObject("Valve", &pipe);
    valve.SetLocalPosition({0, 0.12f, -0.02f});
    Quad(valve, Sprite("Valve"), {0.42f, 0.42f});
    auto& tick = rt.CreateObject("Closed", &pipe);
    tick.SetLocalPosition({0.2f, -0.3f, -0.04f});
    Quad(tick, Sprite("Check"), {0.32f, 0.32f});
    tick.SetActive(false);
    auto& stream = rt.CreateObject("Stream", &pipe);
    stream.SetLocalPosition({0, -0.48f, -0.03f});
    stream.SetLocalEulerAngles({0, 0, 180});  // pours downwards
    auto& e = stream.AddComponent<engine::ParticleEmitter>();
    e.rateOverTime = 500;
    e.lifetime = 0.75f;
    e.startSpeed = 1.4f;
    e.size = 0.05f;
    e.color = kSludge;
    row.valves[i] = &valve;
    row.ticks[i] = &tick;
    row.streams[i] = &e;
  }
  swipe.particle = row.streams[0];
}

void AddVoicesAndFlight(engine::Runtime& rt, Animal animal, SceneObject& root, bool idle) {
  switch (animal) {
    case Animal::Seagull:
      AddSeagull(rt, root);
      break;
    case Animal::Dolphin: {
      // A scream now and then; it sounds at most once in 15 s.
      auto& rig = VoiceRig(rt, root, 7, {{1.5f, "Scream"}});
      auto& scream = rig.AddComponent<DolphinsScream>();
      scream.audio = &rig.AddComponent<engine::AudioSource>();
      scream.audio->clip = Call("DolphinScream");
      break;
    }
    case Animal::Walrus: {
      auto& rig = VoiceRig(rt, root, 12, {{0.8f, "IdleVoice"}, {5.0f, "TurnVoice"}, {9.0f, "FightScream"}});
      auto& voice = rig.AddComponent<WalrusAudioController>();
      voice.audio = &rig.AddComponent<engine::AudioSource>();
      voice.mors1 = Call("WalrusFight");
      voice.mors2 = Call("WalrusTurn");
      voice.morsIdle = Call("WalrusIdle");
      break;
    }
    case Animal::BlueWhaleWithMom:
      if (!idle) AddEndOfGame(rt, root);
      break;
    default:
      break;
  }
}

}  // namespace kelvorn::content
