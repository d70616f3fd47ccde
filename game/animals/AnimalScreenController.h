#pragma once
// One animal of the collection: picture, name and information text.

#include "game/screens/ScreenScript.h"

namespace kelvorn {

class AnimalScreenController : public ScreenScript {};

}  // namespace kelvorn
