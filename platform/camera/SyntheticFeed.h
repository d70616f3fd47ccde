#pragma once
// The camera feed's test double: pictures set by the test, every pixel read
// recorded, focus and torch that always work. It keeps the rules of every
// feed (16 x 16 until started, started from the device-update stage).

#include <functional>
#include <optional>
#include <vector>

#include "platform/camera/CameraFeed.h"

namespace platform::camera {

class SyntheticFeed final : public FrameFeed {
 public:
  struct Read {
    int x, y, w, h;
    bool operator==(const Read&) const = default;
  };

  void SetFrame(int width, int height, engine::Color fill);  // a plain picture, delivered at the next pump
  void SetFrame(const engine::Texture& picture);             // a copy of this one
  // When set, pixel reads answer with these exact float colours instead of
  // the texture's bytes (x, y in feed pixels, bottom row 0).
  std::function<engine::Color(int x, int y)> readColor;
  bool failStart = false;  // the next starts fail, as a camera that is gone

  std::vector<engine::Color> GetPixels(int x, int y, int w, int h) const override;
  void GetPixelsInto(int x, int y, int w, int h, std::vector<engine::Color>& out) const override {
    out = GetPixels(x, y, w, h);  // every read is recorded
  }
  // Recorded too; with readColor set there are no bytes, only those colours.
  std::optional<std::size_t> GetPixelBytes(int x, int y, int w, int h, std::span<std::uint8_t> out) const override;
  bool Focus() override { ++focusCount; return true; }
  bool SetTorch(bool on) override { torch = on; return true; }

  mutable std::vector<Read> reads;  // every pixel read (colours or bytes), in order
  int startCount = 0;               // successful starts and restarts
  int focusCount = 0;
  std::optional<bool> torch;        // last torch request

 protected:
  bool StartSource() override;
  void StopSource() override {}
  bool PullFrame(engine::Texture& texture) override;

 private:
  std::optional<engine::Texture> _frame;
  bool _fresh = false;  // _frame not yet delivered since it was set or the feed started
};

}  // namespace platform::camera
