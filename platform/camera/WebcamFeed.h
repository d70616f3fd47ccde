#pragma once
// A V4L2 webcam (/dev/videoN) as the device camera. Pictures are captured
// and converted (YUYV or MJPEG to RGBA) on a worker thread, which keeps only
// the latest one behind a mutex; the main thread copies it into the texture.
//
// A desktop has one camera: front and rear both use the device, and a switch
// restarts it. There is no torch; focus asks for one auto-focus run where the
// camera has it. No device, or one that cannot capture, gives an error
// message and a feed that does not play.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/camera/CameraFeed.h"

namespace platform::camera {

class WebcamFeed final : public FrameFeed {
 public:
  explicit WebcamFeed(std::string device = "/dev/video0", int wantWidth = 1280, int wantHeight = 720);
  ~WebcamFeed() override;

  bool Focus() override;
  const std::string& device() const { return _device; }

 protected:
  bool OpenSource() override;
  bool StartSource() override;
  void StopSource() override;
  bool PullFrame(engine::Texture& texture) override;

 private:
  struct Buffer {
    void* start = nullptr;
    std::size_t length = 0;
  };
  bool OpenDevice();       // _fd and the capability check
  bool Configure();        // format and buffers
  void CloseDevice();
  void Capture();          // the worker
  void Fail(const std::string& what);  // SetError with the device and errno

  std::string _device;
  int _wantWidth, _wantHeight;
  int _fd = -1;
  std::uint32_t _format = 0;  // V4L2 fourcc in use
  int _width = 0, _height = 0, _stride = 0;
  std::vector<Buffer> _buffers;
  std::thread _worker;
  std::atomic<bool> _stop{false};

  std::mutex _latestMutex;          // guards the three below
  std::vector<std::uint8_t> _latest;  // RGBA, top row first
  std::uint64_t _latestSerial = 0;
  std::string _workerError;
  std::uint64_t _shownSerial = 0;   // main thread: the serial in the texture
};

}  // namespace platform::camera
