#pragma once
// The animal templates of the encounters: "InteractedAnimals/<Animal>" (with
// the animal's rescue, when it has one built) and "IdleAnimals/<Animal>"
// (an animal already collected), for every collectable animal and the end
// animal.

#include <string_view>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "game/animals/Animal.h"

namespace kelvorn::content {

enum class RescueKind {
  None,       // needs no rescue: the greeting reveals the Take button
  Dolphin,    // wipe the oil (pieces found by tag in the whole scene)
  Cleaning,   // wipe the dirt (pieces under one container)
  Hold,       // net, ring and tapped rubbish of HoldTemplates
  TapRubbish, // tap the rubbish pieces away
  Swipe,      // swipe right to close the pipes
  NotYetBuilt // its rescue game arrives later; no Take button yet
};

RescueKind RescueOf(Animal animal);

// Size of an animal template's root in AR (the 2D set-up scales it for its
// stage): a 2.7-unit picture stands about 0.95 m tall, whole on a phone
// held a few metres away.
inline constexpr float kArScale = 0.35f;

// The root of every animal template holds only its placing; the animal,
// its rescue, voices and proximity blur are on this child.
inline constexpr const char* kModelName = "Model";
engine::SceneObject* Model(engine::SceneObject* root);  // nullptr for none

// Where the 2D set-up puts a template's model, and its scale there.
struct Stage2d {
  engine::Vec3 centre;
  float scale = 1;
};
Stage2d StageOf2d(const engine::SceneObject& model);

void RegisterAnimalTemplates(engine::Runtime& rt);

}  // namespace kelvorn::content
