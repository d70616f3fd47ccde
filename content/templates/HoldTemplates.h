#pragma once
// The rescues of the seal (a net in two halves), the penguin (a ring of
// plastic to cut), the killer whale and the lionfish (rubbish to tap away)
// and the great white shark (tapped free of its floating rubbish), built onto
// an interacted animal template.

#include "engine/core/Runtime.h"
#include "game/animals/Animal.h"

namespace kelvorn::content {

bool HasHoldRescue(Animal animal);

// Adds the animal's rescue to a fresh template. `root` already carries the
// AnimalController, the TakeButtonActivation and the Animator, and its child
// "Body" the animal's picture and collider; pieces sit relative to `root`.
void BuildHoldRescue(engine::Runtime& rt, engine::SceneObject& root, Animal animal);

}  // namespace kelvorn::content
