// The FFmpeg decoder on a clip the build made with the ffmpeg program: 12
// frames of 64 × 48 at 10 fps, red above and blue below, with 1.2 s of a
// 440 Hz tone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecorderOutput.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/video/VideoPlayer.h"
#include "platform/video/FfmpegVideoDecoder.h"

namespace {

const std::filesystem::path kClip = KELVORN_TEST_CLIP;

TEST(FfmpegVideoDecoder, ReadsEveryFrameUprightWithItsSizeRateAndSound) {
  platform::video::FfmpegVideoDecoder decoder;
  const auto info = decoder.Open(kClip);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  EXPECT_DOUBLE_EQ(info.frameRate, 10);
  EXPECT_EQ(info.frameCount, 12);
  ASSERT_NE(info.audio, nullptr);
  EXPECT_NEAR(info.audio->length(), 1.2, 0.05);
  float peak = 0;
  for (std::size_t i = 0; i < info.audio->frames(); ++i) peak = std::max(peak, std::abs(info.audio->Sample(i, 0)));
  EXPECT_GT(peak, 0.1f) << "the tone (at an eighth of full scale) is heard, not silence";

  engine::VideoFrame frame;
  int frames = 0;
  while (decoder.Read(frame)) {
    ASSERT_EQ(frame.index, frames);
    ASSERT_EQ(frame.rgba.size(), 64u * 48 * 4);
    // Rows bottom first: row 2 is blue, row 45 red (the codec blurs the edge only).
    const std::uint8_t* bottom = &frame.rgba[(2 * 64 + 32) * 4];
    const std::uint8_t* top = &frame.rgba[(45 * 64 + 32) * 4];
    EXPECT_GT(bottom[2], 200);
    EXPECT_LT(bottom[0], 60);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    ++frames;
  }
  EXPECT_EQ(frames, 12);
  EXPECT_FALSE(decoder.Read(frame)) << "stays at the end";
}

TEST(FfmpegVideoDecoder, ANonVideoFileOrAMissingOneIsAnErrorNamingIt) {
  const auto dir = std::filesystem::temp_directory_path() / "kelvorn-video-test";
  std::filesystem::create_directories(dir);
  const auto junk = dir / "junk.mp4";
  std::ofstream(junk) << "this is not a video at all";
  for (const auto& file : {junk, dir / "missing.mp4"}) {
    SCOPED_TRACE(file.string());
    platform::video::FfmpegVideoDecoder decoder;
    try {
      decoder.Open(file);
      ADD_FAILURE() << "opened";
    } catch (const engine::VideoError& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// The whole way: the player on the FFmpeg decoder shows the clip's frames
// into its texture, plays its sound and reaches the end once.
TEST(FfmpegVideoDecoder, APlayerPlaysTheClipToItsEndOnce) {
  engine::ScopedVideoDecoderFactory factory(platform::video::FfmpegDecoderFactory());
  engine::Runtime rt;
  auto recorder = std::make_shared<engine::RecorderOutput>();
  engine::AudioSystem::Of(rt).SetOutput(recorder);
  auto& o = rt.CreateObject("Screen");
  auto& player = o.AddComponent<engine::VideoPlayer>();
  player.audioOutput = &o.AddComponent<engine::AudioSource>();
  player.targetTexture = std::make_shared<engine::Texture>(2, 2);
  int ends = 0;
  player.endReached.AddListener([&](engine::VideoPlayer*) { ++ends; });
  player.SetUrl(kClip.string());
  player.Play();
  for (int i = 0; i < 60 * 3; ++i) {
    rt.WaitForJobs();
    rt.Step(1.0 / 60);
  }
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.framesShown(), 12);
  EXPECT_EQ(player.targetTexture->width(), 64);
  EXPECT_EQ(player.targetTexture->height(), 48);
  EXPECT_GT(player.targetTexture->GetPixel(32, 45).r, 0.8f);
  EXPECT_EQ(recorder->Count("clip"), 1);
}

}  // namespace
