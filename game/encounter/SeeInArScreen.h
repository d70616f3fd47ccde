#pragma once
// The AR encounter screen: the animal placed on a detected floor plane.
// Its placement flow arrives with the AR encounter; until then the screen
// is shown empty.

#include "game/screens/ScreenScript.h"

namespace kelvorn {

class SeeInArScreen : public ScreenScript {};

}  // namespace kelvorn
