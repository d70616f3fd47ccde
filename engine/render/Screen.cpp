/*
 * Answers from the current runtime's input when there is one, else from two process-wide ints.
 * SetSize writes those ints in either case, so the last size set still holds once no runtime is
 * current.
 */
#include "engine/render/Screen.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

namespace engine {
namespace {
int g_width = Screen::kDefaultWidth;
int g_height = Screen::kDefaultHeight;
}  // namespace

int Screen::width() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? Input::Of(*rt).screenWidth() : g_width;
}

int Screen::height() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? Input::Of(*rt).screenHeight() : g_height;
}

void Screen::SetSize(int width, int height) {
  g_width = std::max(1, width);
  g_height = std::max(1, height);
  if (Runtime* rt = Runtime::CurrentOrNull()) Input::Of(*rt).SetScreenSize(g_width, g_height);
}

}  // namespace engine
