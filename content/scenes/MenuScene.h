#pragma once
// The menu scene: the persistent managers and the menu screens.

#include "engine/core/Runtime.h"

namespace kelvorn::content {

void BuildMenuScene(engine::Runtime& rt, engine::Scene& scene);

// Bars used by every screen that shows them.
void AddTopBar(engine::Runtime& rt, engine::SceneObject& page);
void AddBottomBar(engine::Runtime& rt, engine::SceneObject& page);

}  // namespace kelvorn::content
