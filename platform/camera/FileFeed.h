#pragma once
// A camera feed from files: one still picture (PNG or JPEG), or a folder of
// them played in name order at a fixed rate, from the first again after the
// last. The clock is the runtime's real frame clock; with no runtime, every
// pump shows the next frame.

#include <string>
#include <vector>

#include "platform/camera/CameraFeed.h"

namespace platform::camera {

class FileFeed final : public FrameFeed {
 public:
  explicit FileFeed(std::string path, double secondsPerFrame = 1.0 / 30);
  const std::vector<std::string>& frames() const { return _frames; }  // the files, in play order

 protected:
  bool OpenSource() override;
  bool StartSource() override;
  void StopSource() override {}
  bool PullFrame(engine::Texture& texture) override;

 private:
  bool Scan();  // finds the files; SetError when there are none
  std::string _path;
  double _secondsPerFrame;
  std::vector<std::string> _frames;
  std::size_t _next = 0;       // index of the frame to show next
  double _nextTime = 0;        // when it is due
  bool _still = false;         // one picture: delivered once per start
  bool _delivered = false;
};

}  // namespace platform::camera
