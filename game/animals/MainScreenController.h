#pragma once
// The home page of the menu scene.

#include "game/screens/ScreenScript.h"

namespace kelvorn {

class MainScreenController : public ScreenScript {};

}  // namespace kelvorn
