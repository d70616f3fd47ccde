#pragma once
// The backend a video player decodes with: FFmpeg's libraries in the app
// (platform/video), a fake with known frames in tests.
//
// A decoder reads one file from its start, frame after frame. It is made
// and used on a worker thread, one call at a time, and never touches the
// runtime. Frames come out as RGBA8, rows bottom first, like a Texture.
//
//   auto previous = engine::SetVideoDecoderFactory([] { return std::make_unique<MyDecoder>(); });
//   engine::ScopedVideoDecoderFactory scoped(factory);  // tests: puts the previous one back

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// A file that cannot be played; what() names the file and the cause.
class VideoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct VideoInfo {
  int width = 0;
  int height = 0;
  double frameRate = 0;      // frames per second, > 0
  long long frameCount = 0;  // frames in the file
  AudioClipPtr audio;        // the whole sound track; null for a silent file
};

struct VideoFrame {
  long long index = -1;             // 0 for the first frame of the file
  std::vector<std::uint8_t> rgba;   // width × height × 4, rows bottom first
};

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // Opens a file; throws VideoError. Called once, before any Read.
  virtual VideoInfo Open(const std::filesystem::path& file) = 0;
  // The next frame into out (its storage reused); false at the end of the
  // file. Throws VideoError for a damaged stream.
  virtual bool Read(VideoFrame& out) = 0;
};

using VideoDecoderFactory = std::function<std::unique_ptr<VideoDecoder>()>;

// The process-wide factory (empty: players report that they cannot decode).
// Returns the previous one. Set it before players prepare; any thread reads it.
VideoDecoderFactory SetVideoDecoderFactory(VideoDecoderFactory factory);
VideoDecoderFactory GetVideoDecoderFactory();

class ScopedVideoDecoderFactory {
 public:
  explicit ScopedVideoDecoderFactory(VideoDecoderFactory factory)
      : _previous(SetVideoDecoderFactory(std::move(factory))) {}
  ~ScopedVideoDecoderFactory() { SetVideoDecoderFactory(std::move(_previous)); }
  ScopedVideoDecoderFactory(const ScopedVideoDecoderFactory&) = delete;
  ScopedVideoDecoderFactory& operator=(const ScopedVideoDecoderFactory&) = delete;

 private:
  VideoDecoderFactory _previous;
};

}  // namespace engine
