#pragma once
// The animal templates of the encounters: "InteractedAnimals/<Animal>" (with
// the animal's rescue, when it has one built) and "IdleAnimals/<Animal>"
// (an animal already collected), for every collectable animal and the end
// animal.

#include <string_view>

#include "engine/core/Runtime.h"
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

void RegisterAnimalTemplates(engine::Runtime& rt);

}  // namespace kelvorn::content
