// The animals' calls: each is a call, not a beep. A beep holds one pitch at
// one loudness; a bark, bellow, whistle or gull's cry slides in pitch and
// swells and breaks, so both measures must move across the clip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "content/audio/AudioClips.h"
#include "engine/resources/Resources.h"

namespace kelvorn::content {
namespace {

struct Window {
  double rms;
  double crossingsPerSecond;
};

// 20 ms windows of the clip.
std::vector<Window> Windows(const engine::AudioClip& clip) {
  const std::size_t size = std::size_t(clip.sampleRate() / 50);
  std::vector<Window> out;
  for (std::size_t from = 0; from + size <= clip.frames(); from += size) {
    double sum = 0;
    int crossings = 0;
    for (std::size_t i = from; i < from + size; ++i) {
      double s = clip.Sample(i, 0);
      sum += s * s;
      if (i > from && (clip.Sample(i - 1, 0) < 0) != (s < 0)) ++crossings;
    }
    out.push_back({std::sqrt(sum / double(size)), crossings * 50.0});
  }
  return out;
}

class CallClips : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Resources::SetAssetRoot({});
    if (!std::filesystem::is_directory(engine::Resources::assetRoot() / "Audio/Calls"))
      GTEST_FAIL() << "no calls in " << engine::Resources::assetRoot() << ": build the target assets";
  }
  void TearDown() override { engine::Resources::ClearCache(); }
};

TEST_F(CallClips, EveryCallSlidesInPitchAndLoudnessAndNoTwoAreAlike) {
  const std::set<std::string_view> expected = {"Audio/Calls/SealHelp",   "Audio/Calls/SealHappy",
                                               "Audio/Calls/DolphinScream", "Audio/Calls/WalrusIdle",
                                               "Audio/Calls/WalrusFight", "Audio/Calls/WalrusTurn",
                                               "Audio/Calls/Gull1",       "Audio/Calls/Gull2"};
  EXPECT_EQ(std::set<std::string_view>(CallClipPaths().begin(), CallClipPaths().end()), expected);
  std::vector<std::vector<std::int16_t>> seen;
  for (auto path : CallClipPaths()) {
    SCOPED_TRACE(std::string(path));
    auto clip = engine::Resources::LoadAudioClip(path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->sampleRate(), 22050);
    EXPECT_EQ(clip->channels(), 1);
    // Short enough to sit inside an animation, long enough to be heard.
    EXPECT_GT(clip->length(), 0.4);
    EXPECT_LT(clip->length(), 2.5);

    auto windows = Windows(*clip);
    double loudest = 0;
    for (auto& w : windows) loudest = std::max(loudest, w.rms);
    EXPECT_GT(loudest, 0.1) << "audible";
    double quietest = loudest, lowest = 1e9, highest = 0;
    for (auto& w : windows) {
      quietest = std::min(quietest, w.rms);
      if (w.rms < loudest * 0.3) continue;  // pitch only where the voice sounds
      lowest = std::min(lowest, w.crossingsPerSecond);
      highest = std::max(highest, w.crossingsPerSecond);
    }
    EXPECT_LT(quietest, loudest * 0.5) << "it swells, breaks or fades: not one flat tone";
    EXPECT_GT(highest, lowest * 1.2) << "its pitch moves";
    for (auto& other : seen) EXPECT_NE(clip->samples(), other);
    seen.push_back(clip->samples());
  }
}

}  // namespace
}  // namespace kelvorn::content
