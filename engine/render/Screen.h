#pragma once
// The screen's size in pixels, one setting for the whole process. The app
// sets it from its window, tests from their fixture; the renderer, cameras
// and the UI read it. Default: a 1080 × 1920 portrait phone.

namespace engine {

class Screen {
 public:
  static int width();
  static int height();
  static void SetSize(int width, int height);  // values below 1 become 1
  static constexpr int kDefaultWidth = 1080;
  static constexpr int kDefaultHeight = 1920;
};

}  // namespace engine
