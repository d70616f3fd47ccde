#include "content/templates/TapTemplates.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/art/Art.h"
#include "content/templates/AnimalTemplates.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ParticleEmitter.h"
#include "engine/render/QuadRenderer.h"
#include "engine/resources/Resources.h"
#include "game/encounter/AnimalController.h"
#include "game/rescue/AnoplogasterController.h"
#include "game/rescue/AnoplogasterCounter.h"
#include "game/rescue/CrabController.h"
#include "game/rescue/Marlin_Seahorse_Controller.h"
#include "game/rescue/OctopusInteractionController.h"
#include "game/rescue/RubbishBehavior.h"
#include "game/rescue/YellowBoxfishController.h"

// Index: the animal's motion, a piece of rubbish, the tap hint, the layouts,
// the builders.

namespace kelvorn::content {

using engine::SceneObject;
using engine::Vec3;
using engine::anim::AnimationClip;
using engine::anim::ControllerBuilder;

namespace {

constexpr const char* kRubbishTag = "rubbish";
constexpr const char* kCounterKey = "AnoplogasterRubbish";

/* ---- the animal's motion ---- */

// None of the tap components reveals Take: the rescued animation does, at
// its end, so the Take button pops up once the animal has jumped for joy.
engine::anim::ControllerPtr RescuedRevealsTake() {
  static const auto controller = [] {
    auto greet = std::make_shared<AnimationClip>(1.2f);
    greet->PositionTrack("Body", {{0, {0, 0, 0}}, {0.6f, {0, 0.18f, 0}}, {1.2f, {0, 0, 0}}});
    auto swim = std::make_shared<AnimationClip>(3.0f);
    swim->PositionTrack("Body", {{0, {0, 0, 0}}, {1.5f, {0, 0.08f, 0}}, {3.0f, {0, 0, 0}}});
    auto rescued = std::make_shared<AnimationClip>(1.0f);
    rescued->PositionTrack("Body", {{0, {0, 0, 0}}, {0.4f, {0, 0.45f, 0}}, {1.0f, {0, 0, 0}}})
        .ScaleTrack("Body", {{0, Vec3::One()}, {0.4f, {1.12f, 1.12f, 1}}, {1.0f, Vec3::One()}})
        .AddEvent(1.0f, "ActivatingTakeButton");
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
  }();
  return controller;
}

// On each marlin and seahorse piece, called by its removal animation: their
// tap component has no end of its own, so the last piece gone starts the
// animal's rescued animation (which reveals Take).
class RescuedWhenNoRubbishLeft : public engine::Component {
 public:
  RescuedWhenNoRubbishLeft() { RegisterMethod("CheckRubbishLeft", [this] { Check(); }); }

  engine::Ref<SceneObject> rubbish;            // the container of the pieces
  engine::Ref<engine::anim::Animator> animal;  // trigger "play": rescued

  void Check() {
    if (!rubbish || !animal) return;
    for (auto* piece : rubbish->children()) {
      auto* collider = piece->GetComponent<engine::BoxCollider>();
      if (piece->activeSelf() && collider && collider->enabled()) return;
    }
    animal->SetTrigger("play");
  }
};

/* ---- a piece of rubbish ---- */

// Lifted a little, popped and shrunk away; the piece goes at the end. The
// event (if any) runs just before, while the piece is still there.
engine::anim::ControllerPtr PieceRemoval(const std::string& event) {
  auto lying = std::make_shared<AnimationClip>(0.01f);
  lying->ScaleTrack("Art", {{0, Vec3::One()}});
  auto removed = std::make_shared<AnimationClip>(0.6f);
  removed->PositionTrack("Art", {{0, {0, 0, 0}}, {0.55f, {0, 0.35f, 0}}})
      .ScaleTrack("Art", {{0, Vec3::One()}, {0.12f, {1.2f, 1.2f, 1}}, {0.55f, {0.02f, 0.02f, 1}}})
      .ActiveTrack("", {{0.6f, false}});
  if (!event.empty()) removed->AddEvent(0.5f, event, 0);
  ControllerBuilder b;
  b.Trigger("play");
  b.State("Lying", lying).Default();
  b.State("Removed", removed);
  b.Transition("Lying", "Removed").When("play");
  return b.Build();
}

struct PiecePlacing {
  const char* art;  // a picture of content/art
  float x, y;       // on the animal's picture, in its units (centre 0)
  float size;
  float tilt = 0;   // degrees
};

SceneObject& AddPiece(engine::Runtime& rt, SceneObject& parent, int number, const PiecePlacing& placing,
                      const engine::anim::ControllerPtr& removal) {
  auto& piece = rt.CreateObject("Rubbish" + std::to_string(number), &parent);
  piece.SetTag(kRubbishTag);
  piece.SetLocalPosition({placing.x, placing.y, -0.3f - 0.01f * float(number)});  // later pieces lie on top
  piece.SetLocalEulerAngles({0, 0, placing.tilt});
  piece.AddComponent<engine::BoxCollider>().size = {placing.size * 0.85f, placing.size * 0.85f, 0.05f};
  piece.AddComponent<engine::AudioSource>().clip = engine::Resources::LoadAudioClip("Audio/Effects/Tap");
  piece.AddComponent<engine::anim::Animator>().controller = removal;
  piece.AddComponent<RubbishBehavior>();
  auto& art = rt.CreateObject("Art", &piece);
  auto& quad = art.AddComponent<engine::QuadRenderer>();
  quad.texture = Sprite(placing.art);
  quad.size = {placing.size, placing.size};
  // The size is the picture's longer side; the other keeps its proportions.
  if (quad.texture && quad.texture->width() > 0 && quad.texture->height() > 0) {
    float w = float(quad.texture->width()), h = float(quad.texture->height());
    quad.size = w >= h ? engine::Vec2{placing.size, placing.size * h / w} : engine::Vec2{placing.size * w / h, placing.size};
  }
  return piece;
}

/* ---- the tap hint ---- */

// A white finger tapping at a piece, so a glance says what to do. Its
// fingertip is at the top left of its picture.
SceneObject& AddHint(engine::Runtime& rt, SceneObject& parent, Vec3 at, float size) {
  static const auto pulse = [] {
    auto clip = std::make_shared<AnimationClip>(1.0f);
    clip->ScaleTrack("", {{0, Vec3::One()}, {0.5f, {0.86f, 0.86f, 1}}, {1.0f, Vec3::One()}});
    ControllerBuilder b;
    b.State("Tapping", clip).Default().Loop();
    return b.Build();
  }();
  auto& hint = rt.CreateObject("TapHint", &parent);
  hint.SetLocalPosition(at);
  auto& quad = hint.AddComponent<engine::QuadRenderer>();
  quad.texture = Sprite("TapHint");
  quad.size = {size, size};
  hint.AddComponent<engine::anim::Animator>().controller = pulse;
  return hint;
}

// The hint on a piece, pointing at its lower right corner; it goes with it.
void HintAt(engine::Runtime& rt, SceneObject& piece, float pieceSize) {
  AddHint(rt, *piece.FindChild("Art"), {pieceSize * 0.45f, -pieceSize * 0.5f, -0.02f}, pieceSize * 0.8f);
}

/* ---- the layouts ---- */

const std::vector<PiecePlacing> kFangtooth = {
    {"LitterBag", -0.72f, 0.78f, 0.96f, 8},
    {"LitterCan", 0.98f, -0.28f, 0.84f},
    {"LitterRings", -0.5f, -0.12f, 0.96f, -10},
};

const std::vector<PiecePlacing> kMarlin = {
    {"LitterBottle", 0.95f, 0.5f, 0.78f},
    {"LitterRings", -0.1f, -0.05f, 0.96f},
    {"LitterCan", -0.8f, -0.78f, 0.72f},
    {"LitterBag", -0.6f, 0.78f, 0.84f, -6},
};

const std::vector<PiecePlacing> kSeahorse = {
    {"LitterCan", -0.62f, 0.95f, 0.66f},
    {"LitterRings", 0.08f, -0.12f, 0.96f, 12},
    {"LitterBottle", -0.78f, 0.3f, 0.78f},
    {"LitterCup", 0.9f, -0.3f, 0.78f},
};

// The crab is stuck under one plastic bag over its shell.
const PiecePlacing kCrabBag = {"LitterBag", 0.0f, -0.2f, 1.45f};

// Eighteen pieces in a wide ring round the octopus and a row over its arms.
std::vector<PiecePlacing> OctopusLayout() {
  const char* arts[] = {"LitterBottle", "LitterCan", "LitterBag", "LitterRings", "LitterCup"};
  std::vector<PiecePlacing> placings;
  for (int i = 0; i < 12; ++i) {
    float a = (15.0f + 30.0f * float(i)) * engine::kDeg2Rad;
    placings.push_back({arts[i % 5], 1.17f * std::cos(a), 0.1f + 1.17f * std::sin(a), 0.5f, float(i * 37 % 40 - 20)});
  }
  for (int i = 0; i < 6; ++i)
    placings.push_back({arts[(i + 2) % 5], -0.85f + 0.34f * float(i), i % 2 ? -0.46f : -0.28f, 0.46f, float(i * 23 % 30 - 15)});
  return placings;
}

// The 2D set-up moves "Spill" 2.25 units (of the animal's) towards the fixed
// 2D camera: the drums are placed and sized for where they then appear round
// the fish (x, y, size as on the fish's picture), from where the animal
// stands on the 2D stage.
constexpr Vec3 kCamera2d{0, 1, -5};
constexpr Vec3 kSpill2d{-0.62f, 0.067589f, -2.25f};

PiecePlacing InFrontOfTheFish(const Stage2d& stage, const char* art, float x, float y, float size) {
  const float scale = stage.scale;
  const Vec3 camera = (kCamera2d - stage.centre) * (1 / scale);  // in the animal's units
  const float k = (kSpill2d.z - camera.z) / -camera.z;
  return {art, camera.x + (x - camera.x) * k - kSpill2d.x, camera.y + (y - camera.y) * k - kSpill2d.y, size * k};
}

/* ---- the builders ---- */

engine::anim::Animator& AnimalMotion(SceneObject& root) {
  auto* animator = root.GetComponent<engine::anim::Animator>();
  if (!animator) animator = &root.AddComponent<engine::anim::Animator>();
  animator->controller = RescuedRevealsTake();
  return *animator;
}

// Dark oil rising from the drum's hole towards the fish at (0, 0).
void Leak(engine::Runtime& rt, SceneObject& barrel, float size, float towardsX, float towardsY) {
  auto& leak = rt.CreateObject("Leak", &barrel);
  leak.SetLocalPosition({0.09f * size, -0.24f * size, -0.03f});  // the hole in the drum
  leak.SetLocalEulerAngles({0, 0, -std::atan2(towardsX, towardsY) * engine::kRad2Deg});
  auto& e = leak.AddComponent<engine::ParticleEmitter>();
  e.rateOverTime = 9;
  e.lifetime = 1.8f;
  e.startSpeed = 0.22f;
  e.size = 0.055f;
  e.color = engine::Color{0.12f, 0.09f, 0.07f, 0.9f};
}

}  // namespace

bool IsTapRescue(Animal animal) {
  switch (animal) {
    case Animal::Anoplogaster:
    case Animal::YellowBoxfish:
    case Animal::Octopus:
    case Animal::Crab:
    case Animal::Marlin:
    case Animal::Seahorse: return true;
    default: return false;
  }
}

void BuildTapRescue(engine::Runtime& rt, SceneObject& root, Animal animal) {
  auto& motion = AnimalMotion(root);
  auto& rubbish = rt.CreateObject("Rubbish", &root);
  switch (animal) {
    case Animal::Anoplogaster: {
      root.AddComponent<AnoplogasterController>();  // takes the root's animator itself
      auto removal = PieceRemoval("CheckCounter");
      for (std::size_t i = 0; i < kFangtooth.size(); ++i) {
        auto& piece = AddPiece(rt, rubbish, int(i) + 1, kFangtooth[i], removal);
        auto& counter = piece.AddComponent<AnoplogasterCounter>();
        counter.counterName = kCounterKey;
        counter.rubbishQuantity = int(kFangtooth.size());
        if (i == 0) HintAt(rt, piece, kFangtooth[i].size);
      }
      break;
    }
    case Animal::YellowBoxfish: {
      root.AddComponent<YellowBoxfishController>().yellowBoxfishAnimator = &motion;
      // The leaking barrels hang in "Spill", which the 2D set-up moves.
      rubbish.SetName("Spill");
      rubbish.SetLocalPosition({0, 0, -0.3f});
      const float at[3][3] = {{-1.0f, 0.85f, 0.95f}, {1.08f, 0.5f, 0.9f}, {0.3f, -1.0f, 0.95f}};
      auto removal = PieceRemoval("");
      for (int i = 0; i < 3; ++i) {
        PiecePlacing placing = InFrontOfTheFish(StageOf2d(root), "LitterBarrel", at[i][0], at[i][1], at[i][2]);
        auto& piece = AddPiece(rt, rubbish, i + 1, placing, removal);
        Leak(rt, piece, placing.size, -at[i][0], -at[i][1]);
        if (i == 0) HintAt(rt, piece, placing.size);
      }
      break;
    }
    case Animal::Octopus: {
      root.AddComponent<OctopusInteractionController>().octopusAnim = &motion;
      auto removal = PieceRemoval("");
      auto layout = OctopusLayout();
      for (std::size_t i = 0; i < layout.size(); ++i) {
        auto& piece = AddPiece(rt, rubbish, int(i) + 1, layout[i], removal);
        if (i == 3) HintAt(rt, piece, layout[i].size);
      }
      break;
    }
    case Animal::Crab: {
      auto& crab = root.AddComponent<CrabController>();
      crab.crabAnimator = &motion;
      AddPiece(rt, rubbish, 1, kCrabBag, PieceRemoval(""));
      // The hint stands beside the bag until the first tap.
      crab.tempObj = &AddHint(rt, root, {0.66f, -0.42f, -0.4f}, 0.65f);
      break;
    }
    case Animal::Marlin:
    case Animal::Seahorse: {
      root.AddComponent<Marlin_Seahorse_Controller>();
      const auto& layout = animal == Animal::Marlin ? kMarlin : kSeahorse;
      auto removal = PieceRemoval("CheckRubbishLeft");
      for (std::size_t i = 0; i < layout.size(); ++i) {
        auto& piece = AddPiece(rt, rubbish, int(i) + 1, layout[i], removal);
        auto& check = piece.AddComponent<RescuedWhenNoRubbishLeft>();
        check.rubbish = &rubbish;
        check.animal = &motion;
        if (i == 0) HintAt(rt, piece, layout[i].size);
      }
      break;
    }
    default: break;
  }
}

}  // namespace kelvorn::content
