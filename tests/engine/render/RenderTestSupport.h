#pragma once
// Small helpers for the render tests: colour comparison, ink counting, a
// scratch folder and a world to draw faces in.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "support/BrowserBuild.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/math/Math.h"
#include "engine/physics/Camera.h"
#include "engine/render/QuadRenderer.h"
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

// A sprite drawn row by row from text, top row first: '.' clear (its colour
// bytes left set, as painting programs leave them), '-' see-through, 'o'
// opaque. Colours and partial alphas vary with the texel, so runs of alike
// texels are still told apart by what they hold.
inline Texture SpriteFromRows(std::initializer_list<const char*> rows) {
  const int h = static_cast<int>(rows.size()), w = static_cast<int>(std::strlen(*rows.begin()));
  Texture t(w, h);
  int y = h - 1;
  for (const char* row : rows) {
    for (int x = 0; x < w; ++x) {
      const int a = row[x] == '.' ? 0 : row[x] == 'o' ? 255 : 1 + (x * 37 + y * 61) % 253;
      std::uint8_t* p = t.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      p[0] = static_cast<std::uint8_t>(x * 23 + y * 7);
      p[1] = static_cast<std::uint8_t>(200 - x * 5);
      p[2] = static_cast<std::uint8_t>(y * 31 + 3);
      p[3] = static_cast<std::uint8_t>(a);
    }
    --y;
  }
  return t;
}

// The same bytes, as a list a failing assertion can point into.
inline std::vector<std::uint8_t> BytesOf(const Texture& t) { return {t.data(), t.data() + t.byteSize()}; }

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

// A phone-shaped 270 × 480 screen and a 60° main camera at the origin
// looking along +z over a dark sea colour, for quads placed in front of it.
struct WorldScene : ::testing::Test {
  static constexpr int kWidth = 270, kHeight = 480;
  Runtime rt;
  Camera* camera = nullptr;
  const Color clear = Color::Bytes(10, 40, 90);

  void SetUp() override {
    Input::Of(rt).SetScreenSize(kWidth, kHeight);
    auto& cam = rt.CreateObject("Main Camera");
    cam.SetTag(Camera::kMainCameraTag);
    camera = &cam.AddComponent<Camera>();
    camera->clearColor = clear;
  }

  QuadRenderer& Quad(Vec3 position, Vec3 euler, Vec2 size, TexturePtr texture = nullptr, int layer = 0) {
    auto& o = rt.CreateObject("Quad");
    o.SetLayer(layer);
    o.SetPosition(position);
    o.SetEulerAngles(euler);
    auto& q = o.AddComponent<QuadRenderer>();
    q.size = size;
    q.texture = std::move(texture);
    return q;
  }
};

}  // namespace engine::testing
