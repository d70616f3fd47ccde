// The two coaching clips the build draws, played through the real FFmpeg
// decoder as the overlay plays them: their size and length, one end per
// pass, and pictures that show what the clip is about.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/app/Application.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/video/VideoPlayer.h"
#include "platform/video/FfmpegVideoDecoder.h"

namespace {

bool Near(engine::Color a, engine::Color b) {
  return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.15f;
}

struct ClipCase {
  const char* file;
  // A point of the clip's last frame (pixels from the top left, as drawn)
  // and the colour it must have there.
  int x, yFromTop;
  engine::Color colour;
  const char* what;
};

const ClipCase kClips[] = {
    {"coaching_find_a_plane.mp4", 160, 130, engine::Color::Bytes(0x7F, 0xC8, 0xF8), "the phone's screen, back at the middle"},
    {"coaching_tap_to_place.mp4", 150, 240, engine::Color::Bytes(0x3B, 0x7D, 0xD8), "the whale placed on the floor"},
};

TEST(CoachingClips, PlayThroughOnceWithTheirDrawnPictures) {
  engine::ScopedVideoDecoderFactory ffmpeg(platform::video::FfmpegDecoderFactory());
  for (const ClipCase& c : kClips) {
    SCOPED_TRACE(c.file);
    const auto path = engine::Application::mediaFolder() / c.file;
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " was not built";
    engine::Runtime rt;
    auto& player = rt.CreateObject("Video").AddComponent<engine::VideoPlayer>();
    int ends = 0, errors = 0;
    player.endReached.AddListener([&](engine::VideoPlayer*) { ++ends; });
    player.errorReceived.AddListener([&](engine::VideoPlayer*, const std::string&) { ++errors; });
    player.SetUrl(path.string());
    player.Play();
    // Each frame waits for the decoder, so no picture is skipped.
    for (int n = 0; n < 2000 && player.isPlaying(); ++n) {
      rt.WaitForJobs();
      rt.Step(1.0 / 30);
    }
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(player.width(), 320);
    EXPECT_EQ(player.height(), 320);
    EXPECT_EQ(player.frameCount(), 30);
    EXPECT_DOUBLE_EQ(player.frameRate(), 10);
    EXPECT_EQ(player.framesShown(), 30) << "every frame shown once";
    EXPECT_EQ(ends, 1) << "the end is reached once";
    for (int n = 0; n < 30; ++n) rt.Step(1.0 / 30);
    EXPECT_EQ(ends, 1) << "and not again while stopped";

    ASSERT_TRUE(player.targetTexture);
    const engine::Texture& last = *player.targetTexture;
    EXPECT_TRUE(Near(last.GetPixel(c.x, last.height() - 1 - c.yFromTop), c.colour)) << c.what;
    EXPECT_TRUE(Near(last.GetPixel(8, 160), engine::Color::Bytes(0xEC, 0xF8, 0xFF))) << "the light card behind";
  }
}

}  // namespace
