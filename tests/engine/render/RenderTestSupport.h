#pragma once
// Small helpers for the render tests: colour comparison, ink counting and a
// scratch folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/BrowserBuild.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine::testing {

inline ::testing::AssertionResult Near(Color actual, Color expected, float tolerance = 1.5f / 255) {
  const float d = std::max({std::fabs(actual.r - expected.r), std::fabs(actual.g - expected.g),
                            std::fabs(actual.b - expected.b), std::fabs(actual.a - expected.a)});
  if (d <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                                       << actual.a << "), expected (" << expected.r << ", " << expected.g << ", "
                                       << expected.b << ", " << expected.a << ")";
}

// Bounds and amount of pixels that differ from a background colour.
struct Ink {
  int count = 0;
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive bounds when count > 0
  float sum = 0;                                     // total difference, a measure of "how much ink"
  float cx() const { return (x0 + x1) / 2.0f; }
  float cy() const { return (y0 + y1) / 2.0f; }
};

inline Ink InkOf(const Texture& t, Color background, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = t.width();
  if (y1 < 0) y1 = t.height();
  Ink ink;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Color c = t.GetPixel(x, y);
      float d = std::fabs(c.r - background.r) + std::fabs(c.g - background.g) + std::fabs(c.b - background.b);
      if (d < 1e-3f) continue;
      ++ink.count;
      ink.sum += d;
      ink.x0 = std::min(ink.x0, x);
      ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x);
      ink.y1 = std::max(ink.y1, y);
    }
  return ink;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<int> counter{0};
    _path = std::filesystem::temp_directory_path() /
            ("kelvorn-render-" + kelvorn::test::ProcessTag() + "-" + std::to_string(counter++));
    std::filesystem::create_directories(_path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string operator/(const std::string& name) const { return (_path / name).string(); }
  const std::filesystem::path& path() const { return _path; }

 private:
  std::filesystem::path _path;
};

}  // namespace engine::testing
