#pragma once
// What a player can see and press, for tests and the simulator's dumps.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Runtime.h"

namespace engine::ui {

class Button;

struct VisibleText {
  std::string object;  // name of the text's scene object
  std::string text;
};

// Texts a player can see: active and enabled under an active canvas, not
// empty, not fully transparent and at least partly on the screen; back to front.
std::vector<VisibleText> VisibleTexts(Runtime& runtime);

// The front-most active, enabled button with a visible text equal to label
// on it or below it; nullptr when there is none.
Button* FindButtonByLabel(Runtime& runtime, std::string_view label);
// The first active, enabled button on an object of that name.
Button* FindButton(Runtime& runtime, std::string_view objectName);

}  // namespace engine::ui
