#pragma once
// The manta's pipes closed by swipes, and what some templates add to their
// animal: the seagull's flight, the voices of the dolphin, the walrus and
// the seagull, and the end whale's closing animation.

#include "engine/core/Runtime.h"
#include "game/animals/Animal.h"

namespace kelvorn {
class TakeButtonActivation;
}

namespace kelvorn::content {

// Three pipes pour dirty water on the manta; swiping right closes them.
void BuildMantaRescue(engine::Runtime& rt, engine::SceneObject& root);

// Voices, flight and the end of the game, for the animals that have them;
// nothing for the others. `idle`: the collected animal's template.
void AddVoicesAndFlight(engine::Runtime& rt, Animal animal, engine::SceneObject& root, bool idle);

}  // namespace kelvorn::content
