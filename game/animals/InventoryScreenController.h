#pragma once
// The collection: one tile per collectable animal (see AnimalItem).

#include "game/screens/ScreenScript.h"

namespace kelvorn {

class InventoryScreenController : public ScreenScript {};

// Components of the authored scenes without fields or behaviour of their own.
class AnimalManager : public engine::Component {};
class QRcontroller : public engine::Component {};
class ARPlace : public engine::Component {};

}  // namespace kelvorn
