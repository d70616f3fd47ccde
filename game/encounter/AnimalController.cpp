/*
 * Places an animal in the 2D scene from its stored pose, then adjusts a few species picked by
 * object name. A part that is not found is skipped, and the rest of the placement still holds.
 */
#include "game/encounter/AnimalController.h"

#include <functional>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"

namespace kelvorn {
namespace {

// Searches depth first, starting with the root itself, and returns the first exact match or
// nullptr.
engine::SceneObject* FindByName(engine::SceneObject& root, std::string_view name) {
  if (root.name() == name) return &root;
  for (auto* child : root.children())
    if (auto* found = FindByName(*child, name)) return found;
  return nullptr;
}

}  // namespace

void AnimalController::SetUpFor2dScene() {
  auto& o = object();
  o.SetPosition(initialPosition);
  // The stored angles are radians and are converted to degrees for Euler: 1.5708 becomes about 90.
  o.SetRotation(engine::Quat::Euler(initialRotation * engine::kRad2Deg));
  o.SetLocalScale(initialScale);
  if (shadowPlane) shadowPlane->SetLocalPosition(initialShadowPlanePosition);
  SetupAnimalInteractionsForNonAr();
}

void AnimalController::SetupAnimalInteractionsForNonAr() {
  auto& o = object();
  const std::string& name = o.name();
  // Matches part of the name, so a prefix or suffix does no harm; the first matching branch wins.
  if (name.find("Seagull") != std::string::npos) {
    if (auto* animator = o.GetComponentInChildren<engine::anim::Animator>(true)) animator->Play("NonArSeagullIdle");
  } else if (name.find("Manta") != std::string::npos) {
    if (auto* pipes = FindByName(o, "pipes")) pipes->SetLocalPosition({-3.95f, -0.080293596f, -4.65f});
  } else if (name.find("YellowBoxfish") != std::string::npos) {
    if (auto* spill = FindByName(o, "Spill")) spill->SetLocalPosition({-0.62f, 0.067589f, -2.25f});
  }
}

}  // namespace kelvorn
