#pragma once
// What a player can see and press, for tests and the simulator's dumps.
//
// Seen means what the renderer draws: a graphic in GraphicsInDrawOrder
// (active in the tree, enabled, under an active, enabled canvas) whose
// Draws() holds (not transparent, not scaled to nothing) and that lies at
// least partly on the screen. Pressable means a finger at the button's
// centre would press it: nothing that takes ray casts covers it there.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Runtime.h"

namespace engine::ui {

class Button;
class Graphic;

struct VisibleText {
  std::string object;  // name of the text's scene object
  std::string text;
};

// Whether the renderer puts g on the screen.
bool IsVisible(Runtime& runtime, const Graphic& g);

// Texts a player can see, back to front.
std::vector<VisibleText> VisibleTexts(Runtime& runtime);

// The front-most pressable button with a visible text equal to label on it
// or below it; nullptr when there is none.
Button* FindButtonByLabel(Runtime& runtime, std::string_view label);
// The first pressable button on an object of that name.
Button* FindButton(Runtime& runtime, std::string_view objectName);

}  // namespace engine::ui
