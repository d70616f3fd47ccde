/*
 * Decodes a video file one picture at a time, while its whole sound track is decoded up front.
 * Open picks the best video stream, checks size and length against the limits, then runs
 * DecodeSound, which opens the file a second time so that the two share no read position. Each
 * Read feeds packets to the decoder until a frame comes out, converts it to RGBA in a scratch
 * buffer and copies it out bottom row first. The decoder's state lives in Impl between calls, so
 * Read needs an Open before it. FFmpeg objects sit in guard structs, because Fail throws.
 */
#include "platform/video/FfmpegVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace platform::video {

namespace {

constexpr int kMaxSide = 4096;
constexpr double kMaxSeconds = 3600;

std::string Why(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof buf);
  return buf;
}

// Starts out null and may stay so: avformat_open_input frees the context itself when it fails, and
// closing a null one does nothing.
struct Format {
  AVFormatContext* ctx = nullptr;
  ~Format() { avformat_close_input(&ctx); }
};
struct Codec {
  AVCodecContext* ctx = nullptr;
  ~Codec() { avcodec_free_context(&ctx); }
};
struct Packet {
  AVPacket* p = av_packet_alloc();
  ~Packet() { av_packet_free(&p); }
};
struct Frame {
  AVFrame* f = av_frame_alloc();
  ~Frame() { av_frame_free(&f); }
};

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& why) {
  throw engine::VideoError(file.string() + ": " + why);
}

// Opening reads only the header; the second call reads some packets ahead, since some formats show
// their stream parameters only there.
void OpenFormat(Format& format, const std::filesystem::path& file) {
  int err = avformat_open_input(&format.ctx, file.c_str(), nullptr, nullptr);
  if (err < 0) Fail(file, Why(err));
  err = avformat_find_stream_info(format.ctx, nullptr);
  if (err < 0) Fail(file, "no stream information: " + Why(err));
}

// -1 when the file has no such stream.
int OpenStream(Format& format, Codec& codec, AVMediaType type, const std::filesystem::path& file) {
  const AVCodec* decoder = nullptr;
  // A stream FFmpeg has no decoder for counts as absent too, so such a sound track leaves the
  // video silent instead of refusing it.
  int index = av_find_best_stream(format.ctx, type, -1, -1, &decoder, 0);
  if (index < 0 || !decoder) return -1;
  codec.ctx = avcodec_alloc_context3(decoder);
  if (!codec.ctx) Fail(file, "out of memory");
  // The decoder needs the size, sample format and codec header data the container stores, so they
  // are copied in before it is opened.
  int err = avcodec_parameters_to_context(codec.ctx, format.ctx->streams[index]->codecpar);
  if (err < 0) Fail(file, Why(err));
  codec.ctx->thread_count = 1;  // a worker of its own already; the machine is shared
  err = avcodec_open2(codec.ctx, decoder, nullptr);
  if (err < 0) Fail(file, "cannot open the decoder: " + Why(err));
  return index;
}

// The whole sound track as 16-bit samples at its own rate, mono or stereo.
engine::AudioClipPtr DecodeSound(const std::filesystem::path& file) {
  Format format;
  OpenFormat(format, file);
  Codec codec;
  const int index = OpenStream(format, codec, AVMEDIA_TYPE_AUDIO, file);
  if (index < 0) return nullptr;
  const int rate = codec.ctx->sample_rate;
  // A 5.1 track with 6 channels becomes 2, mixed down by the resampler; an unreported count of 0
  // becomes 1.
  const int channels = std::clamp(codec.ctx->ch_layout.nb_channels, 1, 2);
  if (rate < 1 || rate > 192000) Fail(file, "sound at " + std::to_string(rate) + " Hz");
  AVChannelLayout outLayout;
  av_channel_layout_default(&outLayout, channels);
  SwrContext* swr = nullptr;
  // The rate is the same on both sides, so only the sample format and the channel layout change.
  int err = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, rate, &codec.ctx->ch_layout,
                                codec.ctx->sample_fmt, rate, 0, nullptr);
  if (err < 0 || !swr || swr_init(swr) < 0) {
    swr_free(&swr);
    Fail(file, "cannot convert the sound");
  }
  // Holds the pointer by reference and frees the resampler on each way out, including when drain
  // throws.
  struct SwrGuard {
    SwrContext*& s;
    ~SwrGuard() { swr_free(&s); }
  } guard{swr};

  // Counted in single samples, not per channel: an hour at 48000 Hz in stereo is 3600 * 48000 * 2
  // = 345600000.
  const std::size_t limit = static_cast<std::size_t>(kMaxSeconds * rate) * static_cast<std::size_t>(channels);
  std::vector<std::int16_t> samples;
  Packet packet;
  Frame frame;
  // Takes every frame the decoder has ready. It runs after each packet, so the decoder's output
  // does not fill up and block the next send.
  auto drain = [&] {
    while (avcodec_receive_frame(codec.ctx, frame.f) == 0) {
      // An upper bound on what the conversion can give. The buffer grows by it first, and is cut
      // back to the count really written afterwards; the length limit is checked against the
      // bound, before the memory is taken.
      const int room = swr_get_out_samples(swr, frame.f->nb_samples);
      if (room < 0) Fail(file, "cannot convert the sound");
      const std::size_t at = samples.size();
      if (at + static_cast<std::size_t>(room) * channels > limit) Fail(file, "the sound is longer than an hour");
      samples.resize(at + static_cast<std::size_t>(room) * channels);
      auto* out = reinterpret_cast<std::uint8_t*>(samples.data() + at);
      const int got = swr_convert(swr, &out, room, const_cast<const std::uint8_t**>(frame.f->extended_data),
                                  frame.f->nb_samples);
      if (got < 0) Fail(file, "cannot convert the sound");
      samples.resize(at + static_cast<std::size_t>(got) * channels);
      av_frame_unref(frame.f);
    }
  };
  while (av_read_frame(format.ctx, packet.p) >= 0) {
    // A packet the decoder refuses is skipped, so a damaged stretch drops out of the sound instead
    // of failing the file.
    if (packet.p->stream_index == index && avcodec_send_packet(codec.ctx, packet.p) >= 0) drain();
    av_packet_unref(packet.p);
  }
  // A null packet tells the decoder that the input has ended, so that it gives up the frames it
  // still holds.
  avcodec_send_packet(codec.ctx, nullptr);
  drain();
  if (samples.empty()) return nullptr;
  return std::make_shared<engine::AudioClip>(file.stem().string(), rate, channels, std::move(samples));
}

}  // namespace

// What has to survive from one Read to the next. The scaler is freed in the destructor body, then
// the members go in reverse order, so the codec is closed before the format.
struct FfmpegVideoDecoder::Impl {
  std::filesystem::path file;
  Format format;
  Codec codec;
  int stream = -1;
  SwsContext* sws = nullptr;
  Packet packet;
  Frame frame;
  // Set once the decoder has been told that the input ended; from then on Read asks for no more
  // packets.
  bool flushed = false;
  // Index of the next picture, counted from 0 as pictures are handed out; the frames' timestamps
  // play no part.
  long long next = 0;
  int width = 0, height = 0;
  std::vector<std::uint8_t> upright;  // one picture, rows top first, before the flip

  ~Impl() { sws_freeContext(sws); }
};

FfmpegVideoDecoder::FfmpegVideoDecoder() : _impl(std::make_unique<Impl>()) {
  // Our errors name the file and the cause; FFmpeg's own chatter would only
  // repeat them on stderr.
  static std::once_flag quiet;
  // The log level belongs to the whole process, so setting it once is enough for all decoders.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
}
FfmpegVideoDecoder::~FfmpegVideoDecoder() = default;

engine::VideoInfo FfmpegVideoDecoder::Open(const std::filesystem::path& file) {
  auto& m = *_impl;
  m.file = file;
  OpenFormat(m.format, file);
  m.stream = OpenStream(m.format, m.codec, AVMEDIA_TYPE_VIDEO, file);
  if (m.stream < 0) Fail(file, "no video stream");
  AVStream* s = m.format.ctx->streams[m.stream];
  m.width = m.codec.ctx->width;
  m.height = m.codec.ctx->height;
  // Checked before the scratch buffer is sized: the largest picture let through takes 4096 * 4096
  // * 4 bytes, which is 64 MiB.
  if (m.width < 1 || m.height < 1 || m.width > kMaxSide || m.height > kMaxSide)
    Fail(file, "a picture of " + std::to_string(m.width) + " x " + std::to_string(m.height) + " pixels");

  engine::VideoInfo info;
  info.width = m.width;
  info.height = m.height;
  AVRational rate = av_guess_frame_rate(m.format.ctx, s, nullptr);
  info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
  // The container's own frame count is preferred. Without one it is worked out from the stream's
  // duration, or the file's, and rounded: 10.01 s at 29.97 frames a second is 299.9997, which
  // gives 300. With no duration either it is 0, refused below.
  if (s->nb_frames > 0) {
    info.frameCount = s->nb_frames;
  } else {
    double seconds = s->duration != AV_NOPTS_VALUE ? double(s->duration) * av_q2d(s->time_base)
                     : m.format.ctx->duration > 0 ? double(m.format.ctx->duration) / AV_TIME_BASE
                                                  : 0;
    info.frameCount = static_cast<long long>(seconds * info.frameRate + 0.5);
  }
  if (info.frameCount < 1) Fail(file, "no frames");
  if (double(info.frameCount) / info.frameRate > kMaxSeconds) Fail(file, "longer than an hour");
  // Left until the video has passed its limits, since this decodes the whole track. A null result
  // means there is no sound.
  info.audio = DecodeSound(file);
  m.upright.resize(static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height) * 4);
  return info;
}

bool FfmpegVideoDecoder::Read(engine::VideoFrame& out) {
  auto& m = *_impl;
  if (!m.codec.ctx) return false;
  for (;;) {
    int err = avcodec_receive_frame(m.codec.ctx, m.frame.f);
    if (err == 0) break;
    if (err == AVERROR_EOF) return false;
    if (err != AVERROR(EAGAIN)) Fail(m.file, "cannot decode: " + Why(err));
    // Nothing is ready and the input has already ended, so this is the end of the video; without
    // this the loop would go on reading past the end.
    if (m.flushed) return false;
    err = av_read_frame(m.format.ctx, m.packet.p);
    if (err < 0) {
      avcodec_send_packet(m.codec.ctx, nullptr);  // the frames still held by the decoder
      m.flushed = true;
      continue;
    }
    if (m.packet.p->stream_index == m.stream) {
      err = avcodec_send_packet(m.codec.ctx, m.packet.p);
      // Invalid data is let through so that a damaged packet costs its own pictures and not the
      // rest of the video.
      if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_INVALIDDATA) {
        av_packet_unref(m.packet.p);
        Fail(m.file, "cannot decode: " + Why(err));
      }
    }
    av_packet_unref(m.packet.p);
  }
  AVFrame* f = m.frame.f;
  // The scratch buffer and the size reported by Open are fixed, so a stream that switches size
  // midway is refused.
  if (f->width != m.width || f->height != m.height) {
    av_frame_unref(f);
    Fail(m.file, "the picture changes size");
  }
  // Reuses the scaler while the parameters stay the same and builds a new one if the pixel format
  // changes. Source and target sizes are equal, so only the format is converted.
  m.sws = sws_getCachedContext(m.sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), m.width, m.height,
                               AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!m.sws) {
    av_frame_unref(f);
    Fail(m.file, "cannot convert the picture");
  }
  const int stride = m.width * 4;
  std::uint8_t* dst[4] = {m.upright.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {stride, 0, 0, 0};
  sws_scale(m.sws, f->data, f->linesize, 0, f->height, dst, dstStride);
  // Only now, as the scaler reads straight from the frame's buffers.
  av_frame_unref(f);
  // Textures keep the bottom row first.
  out.rgba.resize(m.upright.size());
  // In a picture 1080 rows high, output row 0 comes from upright row 1079 and output row 1079 from
  // row 0.
  for (int y = 0; y < m.height; ++y)
    std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * stride,
                m.upright.data() + static_cast<std::size_t>(m.height - 1 - y) * stride, static_cast<std::size_t>(stride));
  out.index = m.next++;
  return true;
}

// Each call makes a decoder of its own, so two videos can be open without sharing state.
engine::VideoDecoderFactory FfmpegDecoderFactory() {
  return [] { return std::make_unique<FfmpegVideoDecoder>(); };
}

}  // namespace platform::video
