// Index: device, configuration, capture worker, main-thread side.

#include "platform/camera/WebcamFeed.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "platform/camera/PixelConvert.h"

namespace platform::camera {
namespace {

// Repeats a call that a signal interrupted, so callers do not take EINTR for a failure.
int Ioctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = ioctl(fd, request, arg);
  while (r == -1 && errno == EINTR);
  return r;
}

constexpr int kBufferCount = 4;

}  // namespace

WebcamFeed::WebcamFeed(std::string device, int wantWidth, int wantHeight)
    : _device(std::move(device)), _wantWidth(wantWidth), _wantHeight(wantHeight) {}

WebcamFeed::~WebcamFeed() {
  StopSource();
  CloseDevice();
}

void WebcamFeed::Fail(const std::string& what) {
  // Saved first, since building the message may change errno. Zero leaves the cause off, so checks
  // that fail without a failed system call set errno to 0 before calling.
  const int err = errno;
  SetError("Camera " + _device + ": " + what + (err ? std::string(": ") + std::strerror(err) : std::string()));
}

/* ---- device ---- */

bool WebcamFeed::OpenDevice() {
  if (_fd >= 0) return true;
  errno = 0;
  _fd = ::open(_device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (_fd < 0) {
    Fail("cannot be opened (is a webcam connected?)");
    return false;
  }
  v4l2_capability cap{};
  if (Ioctl(_fd, VIDIOC_QUERYCAP, &cap) != 0) {
    Fail("is not a V4L2 video device");
    CloseDevice();
    return false;
  }
  // With V4L2_CAP_DEVICE_CAPS set, capabilities covers the whole physical device and device_caps
  // just the node opened here, so a camera's non-capture node is turned away.
  const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
    errno = 0;
    Fail("is not a streaming video capture device");
    CloseDevice();
    return false;
  }
  return true;
}

void WebcamFeed::CloseDevice() {
  // Works on a half-finished setup too: with no mappings and _fd at -1 it releases nothing, so
  // failure paths and StopSource may call it again.
  for (auto& b : _buffers)
    if (b.start && b.start != MAP_FAILED) munmap(b.start, b.length);
  _buffers.clear();
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
}

bool WebcamFeed::OpenSource() {
  const bool ok = OpenDevice();
  CloseDevice();  // checked; opened again when it plays
  return ok;
}

/* ---- configuration ---- */

bool WebcamFeed::Configure() {
  // MJPEG first: most webcams give full frame rates at 720p only that way.
  for (std::uint32_t want : {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV}) {
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = static_cast<std::uint32_t>(_wantWidth);
    fmt.fmt.pix.height = static_cast<std::uint32_t>(_wantHeight);
    fmt.fmt.pix.pixelformat = want;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    // The driver may alter the request instead of refusing it, so the answer in fmt decides: a
    // camera that is asked for MJPEG and answers YUYV at 640 x 480 is taken as that in the first
    // round.
    if (Ioctl(_fd, VIDIOC_S_FMT, &fmt) != 0) continue;
    if (fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_MJPEG && fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV) continue;
    _format = fmt.fmt.pix.pixelformat;
    _width = static_cast<int>(fmt.fmt.pix.width);
    _height = static_cast<int>(fmt.fmt.pix.height);
    _stride = static_cast<int>(fmt.fmt.pix.bytesperline);
    break;
  }
  if (_format == 0 || _width <= 0 || _height <= 0) {
    errno = 0;
    Fail("offers neither MJPEG nor YUYV pictures");
    return false;
  }
  // YUYV takes two bytes a pixel, so a 1280-pixel row needs at least 2560; with a smaller stride
  // the rows would overlap when read.
  if (_format == V4L2_PIX_FMT_YUYV && _stride < _width * 2) _stride = _width * 2;

  v4l2_requestbuffers req{};
  req.count = kBufferCount;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (Ioctl(_fd, VIDIOC_REQBUFS, &req) != 0 || req.count < 2) {
    Fail("has no capture buffers");
    return false;
  }
  // The driver may grant another number of buffers than asked for, so its count rules. Each is
  // mapped and queued before streaming starts, because the driver fills queued buffers only.
  for (std::uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = i;
    if (Ioctl(_fd, VIDIOC_QUERYBUF, &buf) != 0) {
      Fail("capture buffer query failed");
      return false;
    }
    void* p = mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, _fd, buf.m.offset);
    if (p == MAP_FAILED) {
      Fail("capture buffer mapping failed");
      return false;
    }
    _buffers.push_back({p, buf.length});
    if (Ioctl(_fd, VIDIOC_QBUF, &buf) != 0) {
      Fail("capture buffer queueing failed");
      return false;
    }
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(_fd, VIDIOC_STREAMON, &type) != 0) {
    Fail("refused to start streaming");
    return false;
  }
  return true;
}

bool WebcamFeed::StartSource() {
  if (!OpenDevice()) return false;
  // Configure tells by a zero _format that no pixel format was accepted, so the last start's must
  // not remain.
  _format = 0;
  if (!Configure()) {
    CloseDevice();
    return false;
  }
  {
    std::lock_guard lock(_latestMutex);
    _workerError.clear();
    _latest.clear();  // a picture from before the stop is not this start's first
    // The serial runs on across starts; making the two equal means nothing is new until the
    // worker's first picture.
    _shownSerial = _latestSerial;
  }
  _stop = false;
  // Started last, as the worker reads _fd, _buffers and the format without a lock. The previous
  // worker must have been joined by then: assigning over a joinable thread ends the program.
  _worker = std::thread([this] { Capture(); });
  return true;
}

void WebcamFeed::StopSource() {
  _stop = true;
  // Joined before the stream is turned off and the buffers are unmapped, for the worker may still
  // be reading them. Its poll waits at most 100 ms, so _stop is seen soon even when no pictures
  // come.
  if (_worker.joinable()) _worker.join();
  if (_fd >= 0) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Ioctl(_fd, VIDIOC_STREAMOFF, &type);
  }
  CloseDevice();
}

/* ---- capture worker ---- */

void WebcamFeed::Capture() {
  MjpegDecoder jpeg;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(_width) * _height * 4);
  while (!_stop.load()) {
    pollfd pfd{_fd, POLLIN, 0};
    const int r = poll(&pfd, 1, 100);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      std::lock_guard lock(_latestMutex);
      _workerError = "Camera " + _device + ": the device stopped delivering pictures";
      return;
    }
    if (r == 0) continue;
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(_fd, VIDIOC_DQBUF, &buf) != 0) continue;
    const auto* data = static_cast<const std::uint8_t*>(_buffers[buf.index].start);
    bool ok = true;
    if (_format == V4L2_PIX_FMT_MJPEG) {
      ok = jpeg.Decode(data, buf.bytesused, _width, _height, rgba);
    } else {
      for (int y = 0; y < _height; ++y)
        YuyvToRgba(data + static_cast<std::size_t>(y) * _stride, _width, 1,
                   rgba.data() + static_cast<std::size_t>(y) * _width * 4);
    }
    // Given back only after the conversion, since data points into the mapped buffer and the
    // driver may refill it once queued.
    Ioctl(_fd, VIDIOC_QBUF, &buf);
    if (!ok) continue;  // a torn MJPEG frame: wait for the next one
    std::lock_guard lock(_latestMutex);
    // Swapping passes the picture on without a copy and takes back the old one's storage. After a
    // start that storage is empty, hence the resize.
    _latest.swap(rgba);
    if (rgba.size() != _latest.size()) rgba.resize(_latest.size());
    ++_latestSerial;
  }
}

/* ---- main-thread side ---- */

bool WebcamFeed::PullFrame(engine::Texture& texture) {
  std::lock_guard lock(_latestMutex);
  if (!_workerError.empty()) {
    // Taken out of _workerError, so one failure is reported once.
    std::string message;
    message.swap(_workerError);
    SetError(message);
  }
  if (_latestSerial == _shownSerial || _latest.empty()) return false;
  _shownSerial = _latestSerial;
  if (texture.width() != _width || texture.height() != _height || texture.format() != engine::TextureFormat::RGBA8)
    texture.Reformat(_width, _height, engine::TextureFormat::RGBA8);
  const std::size_t row = static_cast<std::size_t>(_width) * 4;
  // With 720 rows, row 0 of the picture goes to row 719 of the texture.
  for (int y = 0; y < _height; ++y)  // camera rows come top first; the texture keeps the bottom first
    std::memcpy(texture.data() + static_cast<std::size_t>(_height - 1 - y) * row, _latest.data() + y * row, row);
  return true;
}

bool WebcamFeed::Focus() {
  if (_fd < 0) return false;
  v4l2_control ctrl{};
  ctrl.id = V4L2_CID_AUTO_FOCUS_START;
  ctrl.value = 1;
  return Ioctl(_fd, VIDIOC_S_CTRL, &ctrl) == 0;
}

}  // namespace platform::camera
