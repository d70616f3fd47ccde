#pragma once
// The scan screen of the AR scene: camera picture, decoding and the game flow.

#include "game/screens/ScreenScript.h"

namespace kelvorn {

class ScanQrScreen : public ScreenScript {};

}  // namespace kelvorn
