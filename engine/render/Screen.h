#pragma once
// The screen's size in pixels. With a live runtime it is that runtime's
// input screen size (Input::screenWidth/Height), so UI layout, touches,
// cameras and the renderer always agree; without one it is a process-wide
// fallback. Default: a 1080 × 1920 portrait phone. The app sets it from its
// window, tests from their fixture.

namespace engine {

class Screen {
 public:
  static int width();
  static int height();
  static void SetSize(int width, int height);  // the live runtime's and the fallback; below 1 becomes 1
  static constexpr int kDefaultWidth = 1080;
  static constexpr int kDefaultHeight = 1920;
};

}  // namespace engine
