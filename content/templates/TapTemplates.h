#pragma once
// The rescues where the player taps rubbish away from the animal: the
// fangtooth, the yellow boxfish, the octopus, the crab, the marlin and the
// seahorse. Each adds its pieces and its tap component to the animal's
// interacted template; the animal's rescued animation reveals Take.

#include "engine/core/Runtime.h"
#include "game/animals/Animal.h"

namespace kelvorn::content {

bool IsTapRescue(Animal animal);

// Adds the rubbish, the tap component and the rescued animation to an
// animal's root (its body quad is the child "Body").
void BuildTapRescue(engine::Runtime& rt, engine::SceneObject& root, Animal animal);

}  // namespace kelvorn::content
