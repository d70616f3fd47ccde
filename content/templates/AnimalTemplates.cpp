#include "content/templates/AnimalTemplates.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "content/templates/HoldTemplates.h"
#include "content/templates/SwipeTemplates.h"
#include "content/templates/TapTemplates.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/QuadRenderer.h"
#include "engine/resources/Resources.h"
#include "game/animals/AnimalUtil.h"
#include "game/animals/ResourcesDirectories.h"
#include "game/encounter/AnimalController.h"
#include "game/encounter/Blurscript.h"
#include "game/encounter/CameraImageExample.h"
#include "game/rescue/Cleaning.h"
#include "game/rescue/TakeButtonActivation.h"

namespace kelvorn::content {

using engine::SceneObject;
using engine::Vec3;
using engine::anim::AnimationClip;
using engine::anim::ControllerBuilder;

SceneObject* Model(SceneObject* root) { return root ? root->FindChild(kModelName) : nullptr; }

Stage2d StageOf2d(const SceneObject& model) {
  const auto* root = model.parent();
  const auto* controller = root ? root->GetComponent<AnimalController>() : nullptr;
  if (!controller) return {model.position(), model.lossyScale().x};
  const float scale = controller->initialScale.x;
  return {controller->initialPosition + Vec3{0, model.localPosition().y * scale, 0}, scale};
}

RescueKind RescueOf(Animal animal) {
  switch (animal) {
    case Animal::Dolphin: return RescueKind::Dolphin;
    case Animal::Manta: return RescueKind::Swipe;
    case Animal::ButterflyFish:
    case Animal::GreenSeaTurtle: return RescueKind::Cleaning;
    default: break;
  }
  if (HasHoldRescue(animal)) return RescueKind::Hold;
  if (IsTapRescue(animal)) return RescueKind::TapRubbish;
  const auto& rescue = AnimalUtil::AnimalsToRescue();
  return std::find(rescue.begin(), rescue.end(), animal) != rescue.end() ? RescueKind::NotYetBuilt
                                                                         : RescueKind::None;
}

namespace {

// A dark, soft-edged oil blob, made once.
engine::TexturePtr OilBlob() {
  static const engine::TexturePtr blob = [] {
    auto t = std::make_shared<engine::Texture>(128, 128);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        float dx = (x - 63.5f) / 64, dy = (y - 63.5f) / 64;
        float wobble = 0.82f + 0.12f * std::sin(std::atan2(dy, dx) * 5);
        float d = std::sqrt(dx * dx + dy * dy) / wobble;
        float a = std::clamp((1 - d) * 6, 0.0f, 1.0f);
        float shine = (dx + 0.3f) * (dx + 0.3f) + (dy - 0.35f) * (dy - 0.35f) < 0.02f ? 0.35f : 0;
        t->SetPixel(x, y, {0.16f + shine, 0.12f + shine, 0.1f + shine, a * 0.95f});
      }
    t->Apply();
    return t;
  }();
  return blob;
}

engine::anim::ControllerPtr AnimalMotion(bool revealTake, bool seagull) {
  auto greet = std::make_shared<AnimationClip>(1.2f);
  greet->PositionTrack("Body", {{0, {0, 0, 0}}, {0.6f, {0, 0.18f, 0}}, {1.2f, {0, 0, 0}}});
  if (revealTake) greet->AddEvent(1.2f, "ActivatingTakeButton");
  auto swim = std::make_shared<AnimationClip>(3.0f);
  swim->PositionTrack("Body", {{0, {0, 0, 0}}, {1.5f, {0, 0.08f, 0}}, {3.0f, {0, 0, 0}}});
  auto rescued = std::make_shared<AnimationClip>(1.0f);
  // A hop that stays below the timer row at the top of the 2D stage.
  rescued->PositionTrack("Body", {{0, {0, 0, 0}}, {0.4f, {0, 0.4f, 0}}, {1.0f, {0, 0, 0}}})
      .ScaleTrack("Body", {{0, Vec3::One()}, {0.4f, {1.12f, 1.12f, 1}}, {1.0f, Vec3::One()}});
  ControllerBuilder b;
  b.Trigger("play");
  b.State("Greet", greet).Default();
  b.State("Swim", swim).Loop();
  b.State("Rescued", rescued);
  b.State("Happy", swim).Loop();
  if (seagull) b.State("NonArSeagullIdle", greet);
  b.Transition("Greet", "Swim").ExitTime(1);
  if (seagull) b.Transition("NonArSeagullIdle", "Swim").ExitTime(1);
  b.Transition("Greet", "Rescued").When("play");
  b.Transition("Swim", "Rescued").When("play");
  b.Transition("Rescued", "Happy").ExitTime(1);
  return b.Build();
}

engine::anim::ControllerPtr PieceWipe() {
  static const auto controller = [] {
    auto still = std::make_shared<AnimationClip>(0.01f);
    still->ScaleTrack("", {{0, Vec3::One()}});
    auto wipe = std::make_shared<AnimationClip>(0.8f);
    wipe->ScaleTrack("", {{0, Vec3::One()}, {0.8f, {0.05f, 0.05f, 1}}});
    ControllerBuilder b;
    b.Trigger("play");
    b.State("Dirty", still).Default();
    b.State("Wiped", wipe);
    b.Transition("Dirty", "Wiped").When("play");
    return b.Build();
  }();
  return controller;
}

// The 2D encounter's stage: the fixed camera at (0, 1, -5) sees the animal
// between the timer row and the guide bubble, with room around it for what a
// rescue puts there. A 2.7-unit picture comes out about 630 px on a 1920 px
// screen, centred 1105 px up; the mother and baby picture is 3 units.
constexpr Vec3 kStageCentre{0, 1.435f, 0};
constexpr float kStageScale = 0.7f;

// Where the dirt sits on the animal's picture (quad units, centre 0).
constexpr Vec3 kSpots[] = {{-0.7f, 0.35f, 0}, {0.1f, 0.55f, 0}, {0.75f, 0.1f, 0},
                           {-0.2f, -0.3f, 0}, {0.45f, -0.45f, 0}};

void AddPiece(engine::Runtime& rt, SceneObject& parent, int index, bool tagged) {
  auto& piece = rt.CreateObject("foo" + std::to_string(index + 1), &parent);
  if (tagged) piece.SetTag("foo");
  piece.SetLocalPosition(kSpots[index] + Vec3{0, 0, -0.15f});
  auto& quad = piece.AddComponent<engine::QuadRenderer>();
  quad.texture = OilBlob();
  quad.size = {0.75f, 0.75f};
  piece.AddComponent<engine::BoxCollider>().size = {0.7f, 0.7f, 0.1f};
  piece.AddComponent<engine::anim::Animator>().controller = PieceWipe();
}

std::vector<engine::AudioClipPtr> ScrubClips() {
  return {engine::Resources::LoadAudioClip("Audio/Effects/Wipe"), engine::Resources::LoadAudioClip("Audio/Effects/Tap"),
          engine::Resources::LoadAudioClip("Audio/Effects/Wipe")};
}

// The proximity blur on the animal, driving the scene's blur plane: the one
// tagged "blur", found whether or not it is shown now (it is switched on
// only while the phone is too close). A plane authored without a material
// gets one, so the strength reaches its drawing. In 2D no plane carries the
// tag and the fixed camera stays far away, so it never shows.
void AddProximityBlur(engine::Runtime& rt, SceneObject& model) {
  auto& sampler = model.AddComponent<CameraImageExample>();
  auto& blur = model.AddComponent<Blurscript>();
  blur.e = &sampler;
  for (auto* quad : rt.FindObjectsOfType<engine::QuadRenderer>(true)) {
    if (quad->object().tag() != "blur") continue;
    if (!quad->material) quad->material = std::make_shared<engine::Material>("Blur");
    blur.blur = &quad->object();
    blur.blurMaterial = quad->material;
    break;
  }
}

SceneObject* BuildAnimal(engine::Runtime& rt, Animal animal, bool idle) {
  std::string name = ToString(animal);
  RescueKind rescue = idle ? RescueKind::None : RescueOf(animal);
  bool bigPair = animal == Animal::BlueWhaleWithMom;
  float side = bigPair ? 3.0f : 2.7f;

  // The root is what an encounter places: in AR on the floor, turned to face
  // the phone with its forward (+z). The model, drawn facing its -z as the
  // 2D camera sees it, stands on the root turned round and lifted so the
  // picture's foot is on the floor; the 2D set-up turns the root back and
  // puts the model where the stage wants it.
  const float lift = side / 2 + 0.1f;
  auto& root = rt.CreateObject(name);
  root.SetLocalScale(Vec3::One() * kArScale);
  auto& controller = root.AddComponent<AnimalController>();
  controller.initialPosition = kStageCentre - Vec3{0, lift * kStageScale, 0};
  controller.initialRotation = {0, 180 * engine::kDeg2Rad, 0};
  controller.initialScale = Vec3::One() * kStageScale;

  auto& model = rt.CreateObject(kModelName, &root);
  model.SetLocalPosition({0, lift, 0});
  model.SetLocalEulerAngles({0, 180, 0});

  auto& body = rt.CreateObject("Body", &model);
  auto& quad = body.AddComponent<engine::QuadRenderer>();
  quad.texture = engine::Resources::LoadTexture(ResourcesDirectories::Join(ResourcesDirectories::IMAGE, name));
  quad.size = {side, side};
  body.AddComponent<engine::BoxCollider>().size = {side * 0.8f, side * 0.8f, 0.2f};

  auto& take = model.AddComponent<TakeButtonActivation>();
  take.isIdle = idle;
  model.AddComponent<engine::anim::Animator>().controller =
      AnimalMotion(rescue == RescueKind::None, animal == Animal::Seagull);

  if (rescue == RescueKind::Dolphin) {
    auto& wiper = model.AddComponent<DolphinCleaning>();
    wiper.audio = &model.AddComponent<engine::AudioSource>();
    wiper.clip = ScrubClips();
    for (int i = 0; i < 5; ++i) AddPiece(rt, model, i, true);
  } else if (rescue == RescueKind::Cleaning) {
    auto& wiper = model.AddComponent<cleaning>();
    wiper.audio = &model.AddComponent<engine::AudioSource>();
    wiper.clip = ScrubClips();
    wiper.takeButtonActivation = &take;
    auto& dirt = rt.CreateObject("Pollution", &model);
    wiper.fooParent = &dirt;
    for (int i = 0; i < 4; ++i) AddPiece(rt, dirt, i, false);
  } else if (rescue == RescueKind::Hold) {
    BuildHoldRescue(rt, model, animal);
  } else if (rescue == RescueKind::TapRubbish) {
    BuildTapRescue(rt, model, animal);
  } else if (rescue == RescueKind::Swipe) {
    BuildMantaRescue(rt, model);
  }
  AddVoicesAndFlight(rt, animal, model, idle);
  AddProximityBlur(rt, model);
  return &root;
}

}  // namespace

void RegisterAnimalTemplates(engine::Runtime& rt) {
  std::vector<Animal> animals = AnimalUtil::CollectableAnimals();
  animals.push_back(Animal::BlueWhaleWithMom);
  for (Animal a : animals) {
    std::string name = ToString(a);
    rt.RegisterTemplate(ResourcesDirectories::Join(ResourcesDirectories::INTERACTED, name),
                        [a](engine::Runtime& r) { return BuildAnimal(r, a, false); });
    rt.RegisterTemplate(ResourcesDirectories::Join(ResourcesDirectories::IDLE, name),
                        [a](engine::Runtime& r) { return BuildAnimal(r, a, true); });
  }
}

}  // namespace kelvorn::content
