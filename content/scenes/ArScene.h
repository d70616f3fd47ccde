#pragma once
// The AR scene "chryste_panie": the scan screen and both encounter screens.

#include "engine/core/Runtime.h"

namespace kelvorn::content {

void BuildArScene(engine::Runtime& rt, engine::Scene& scene);

}  // namespace kelvorn::content
