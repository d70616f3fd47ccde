#pragma once
// The collection: one tile per collectable animal.

#include "game/screens/ScreenScript.h"

namespace kelvorn {

class InventoryScreenController : public ScreenScript {};

}  // namespace kelvorn
