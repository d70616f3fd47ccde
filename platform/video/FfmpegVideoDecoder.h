#pragma once
// The video decoder of the app: FFmpeg's libavformat and libavcodec read the
// file, libswscale turns the pictures into RGBA, libswresample the sound
// into 16-bit samples for the engine's audio.
//
//   engine::SetVideoDecoderFactory(platform::video::FfmpegDecoderFactory());
//
// Files are limited before anything is allocated for them: pictures up to
// 4096 × 4096, at most an hour of frames and of sound.

#include <memory>

#include "engine/video/VideoDecoder.h"

namespace platform::video {

class FfmpegVideoDecoder final : public engine::VideoDecoder {
 public:
  FfmpegVideoDecoder();
  ~FfmpegVideoDecoder() override;
  FfmpegVideoDecoder(const FfmpegVideoDecoder&) = delete;
  FfmpegVideoDecoder& operator=(const FfmpegVideoDecoder&) = delete;

  engine::VideoInfo Open(const std::filesystem::path& file) override;
  bool Read(engine::VideoFrame& out) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

engine::VideoDecoderFactory FfmpegDecoderFactory();

}  // namespace platform::video
