#pragma once
// A camera feed from files: one still picture (PNG or JPEG), or a folder of
// them played in name order at a fixed rate, from the first again after the
// last. The clock is the runtime's real frame clock; with no runtime, every
// pump shows the next frame.
//
// The pictures come from outside: each goes through the checked decoder with
// its pixel limit; a picture that cannot be used is reported once and skipped
// from then on, and one larger than a camera would give is scaled down once,
// as it is loaded, so the decoders never sample more than a camera picture.

#include <string>
#include <vector>

#include "engine/render/ImageCodec.h"
#include "platform/camera/CameraFeed.h"

namespace platform::camera {

class FileFeed final : public FrameFeed {
 public:
  static constexpr int kMaxSide = 1920;  // a phone camera's long side, in pixels

  explicit FileFeed(std::string path, double secondsPerFrame = 1.0 / 30, engine::ImageLimits limits = {},
                    int maxSide = kMaxSide);
  const std::vector<std::string>& frames() const { return _frames; }  // the files, in play order

 protected:
  bool OpenSource() override;
  bool StartSource() override;
  void StopSource() override {}
  bool PullFrame(engine::Texture& texture) override;

 private:
  bool Scan();  // finds the files; SetError when there are none
  void ForgetUnusable();
  std::string _path;
  double _secondsPerFrame;
  engine::ImageLimits _limits;
  int _maxSide;
  std::vector<std::string> _frames;
  std::vector<bool> _unusable;  // per frame: failed once, not tried again
  std::size_t _unusableCount = 0;
  std::size_t _next = 0;       // index of the frame to show next
  double _nextTime = 0;        // when it is due
  bool _still = false;         // one picture: delivered once per start
  bool _delivered = false;
};

}  // namespace platform::camera
