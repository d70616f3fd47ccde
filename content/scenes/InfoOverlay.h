#pragma once
// The info overlay: the template "Templates/InstructionScreen" that the main
// screen and the top bar's info button lay over the current screen.

#include "engine/core/Runtime.h"

namespace kelvorn::content {

inline constexpr const char* InstructionScreenPath = "Templates/InstructionScreen";

void RegisterInfoOverlay(engine::Runtime& rt);

}  // namespace kelvorn::content
