// The video player over a fake decoder whose frame k is filled with the
// value k, so the texture says which frame is on screen.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecorderOutput.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/video/VideoPlayer.h"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60;

struct FakeFile {
  int frames = 20;
  double fps = 10;
  bool fails = false;        // Open throws
  int shortBy = 0;           // the stream holds this many frames fewer than promised
  double soundSeconds = 2;   // 0: silent
};

class FakeDecoder : public VideoDecoder {
 public:
  explicit FakeDecoder(FakeFile file, std::atomic<int>* opens) : _file(file), _opens(opens) {}
  VideoInfo Open(const std::filesystem::path& path) override {
    ++*_opens;
    if (_file.fails) throw VideoError(path.string() + ": not a video");
    VideoInfo info{4, 2, _file.fps, _file.frames, nullptr};
    if (_file.soundSeconds > 0)
      info.audio = std::make_shared<AudioClip>("track", 1000, 1,
                                               std::vector<std::int16_t>(std::size_t(_file.soundSeconds * 1000)));
    return info;
  }
  bool Read(VideoFrame& out) override {
    if (_next >= _file.frames - _file.shortBy) return false;
    out.index = _next;
    out.rgba.assign(4 * 2 * 4, static_cast<std::uint8_t>(_next));
    ++_next;
    return true;
  }

 private:
  FakeFile _file;
  std::atomic<int>* _opens;
  int _next = 0;
};

struct VideoScene {
  FakeFile file;
  std::atomic<int> opens{0};
  ScopedVideoDecoderFactory factory{[this] { return std::make_unique<FakeDecoder>(file, &opens); }};
  Runtime rt;
  std::shared_ptr<RecorderOutput> recorder = std::make_shared<RecorderOutput>();
  SceneObject* object = nullptr;
  VideoPlayer* player = nullptr;
  int ends = 0, prepared = 0, errors = 0;

  explicit VideoScene(FakeFile f = {}) : file(f) {
    AudioSystem::Of(rt).SetOutput(recorder);
    object = &rt.CreateObject("Screen");
    player = &object->AddComponent<VideoPlayer>();
    player->audioOutput = &object->AddComponent<AudioSource>();
    player->SetUrl("clip.mp4");
    player->endReached.AddListener([this](VideoPlayer*) { ++ends; });
    player->prepareCompleted.AddListener([this](VideoPlayer*) { ++prepared; });
    player->errorReceived.AddListener([this](VideoPlayer*, const std::string&) { ++errors; });
    Step();
  }
  // Jobs finish before each frame, so every run sees the same frames.
  void Step() {
    rt.WaitForJobs();
    rt.Step(kFrame);
  }
  void Run(double seconds) {
    const double end = rt.time().unscaledTime + seconds - 1e-9;
    while (rt.time().unscaledTime < end) Step();
  }
  int Shown() const { return player->targetTexture ? player->targetTexture->data()[0] : -1; }
  // Frames on screen, one entry per change, until the player stops or time runs out.
  std::vector<int> Watch(double seconds) {
    std::vector<int> seen;
    const double end = rt.time().unscaledTime + seconds;
    while (rt.time().unscaledTime < end) {
      Step();
      // What an earlier pass left in the texture does not count.
      if (player->framesShown() > 0 && (seen.empty() || seen.back() != Shown())) seen.push_back(Shown());
      if (!player->isPlaying()) break;
    }
    return seen;
  }
};

TEST(VideoPlayer, PrepareFinishesInALaterFrameAndANewSourceClearsIt) {
  VideoScene s;
  s.player->Prepare();
  EXPECT_FALSE(s.player->isPrepared()) << "never in the frame that asked";
  s.Step();
  s.Step();
  EXPECT_TRUE(s.player->isPrepared());
  EXPECT_EQ(s.prepared, 1);
  EXPECT_EQ(s.player->frameCount(), 20);
  EXPECT_DOUBLE_EQ(s.player->frameRate(), 10);
  EXPECT_EQ(s.Shown(), -1) << "preparing shows nothing";

  s.player->Prepare();
  s.Run(0.1);
  EXPECT_EQ(s.opens, 1) << "a prepared player does not open the file again";

  s.player->SetUrl("other.mp4");
  EXPECT_FALSE(s.player->isPrepared());
}

// With the player waiting for its first frame nothing is skipped: every frame
// from the set one to the last is on screen in turn, each for 1/fps, and the
// end comes once, (frames - start) / fps after the first frame showed.
TEST(VideoPlayer, PlaysFromTheSetFrameThroughEveryFrameAndReachesTheEndOnce) {
  VideoScene s;
  s.player->SetFrame(1);
  s.player->Play();
  EXPECT_TRUE(s.player->isPlaying());
  double firstAt = -1;
  std::vector<int> seen;
  while (s.rt.time().unscaledTime < 5 && s.player->isPlaying()) {
    s.Step();
    if (s.Shown() >= 0 && firstAt < 0) firstAt = s.rt.time().unscaledTime;
    if (s.Shown() >= 0 && (seen.empty() || seen.back() != s.Shown())) seen.push_back(s.Shown());
  }
  std::vector<int> expected;
  for (int k = 1; k < 20; ++k) expected.push_back(k);
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(s.player->isPlaying());
  EXPECT_EQ(s.ends, 1);
  EXPECT_NEAR(s.rt.time().unscaledTime - firstAt, 1.9, 2 * kFrame);
  EXPECT_EQ(s.Shown(), 19) << "the last frame stays in the texture";

  s.Run(1);
  EXPECT_EQ(s.ends, 1) << "one end per pass";
}

TEST(VideoPlayer, StopNeverRaisesTheEndAndPlayStartsOverFromTheSetFrame) {
  VideoScene s;
  s.player->Play();
  s.Run(0.5);
  ASSERT_TRUE(s.player->isPlaying());
  ASSERT_GT(s.Shown(), 1);
  s.player->Stop();
  EXPECT_FALSE(s.player->isPlaying());
  s.Run(3);
  EXPECT_EQ(s.ends, 0);

  s.player->SetFrame(15);
  s.player->Play();
  auto seen = s.Watch(3);
  EXPECT_EQ(seen, (std::vector<int>{15, 16, 17, 18, 19}));
  EXPECT_EQ(s.ends, 1);
}

TEST(VideoPlayer, ALoopingPlayerReachesTheEndAtEveryPass) {
  VideoScene s({.frames = 5});
  s.player->isLooping = true;
  s.player->Play();
  s.Run(2.0);
  EXPECT_TRUE(s.player->isPlaying());
  EXPECT_GE(s.ends, 3);
  EXPECT_LE(s.ends, 4);
}

TEST(VideoPlayer, AStreamShorterThanPromisedEndsWhenItsFramesRunOut) {
  VideoScene s({.frames = 20, .shortBy = 12});
  s.player->Play();
  auto seen = s.Watch(5);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(s.ends, 1);
  EXPECT_LT(s.rt.time().unscaledTime, 1.5);
}

TEST(VideoPlayer, TheSoundPlaysFromTheStartFrameAndStopsWithThePicture) {
  VideoScene s;
  s.player->SetFrame(5);
  s.player->Play();
  s.Run(0.3);
  const auto* sound = s.recorder->Last("track");
  ASSERT_NE(sound, nullptr);
  EXPECT_TRUE(sound->playing());
  // Frame 5 at 10 fps is half a second into the 2 s track.
  EXPECT_EQ(s.player->audioOutput->clip->frames(), 1500u);

  s.object->SetActive(false);
  EXPECT_FALSE(s.player->isPlaying()) << "an inactive player stops";
  EXPECT_FALSE(s.recorder->Last("track")->playing());
  EXPECT_EQ(s.ends, 0);
}

TEST(VideoPlayer, AFileThatCannotBeOpenedIsOneErrorAndStopsThePlayer) {
  VideoScene s({.fails = true});
  LogCapture log;
  s.player->Play();
  s.Run(0.5);
  EXPECT_FALSE(s.player->isPlaying());
  EXPECT_FALSE(s.player->isPrepared());
  EXPECT_EQ(s.errors, 1);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("clip.mp4: not a video"));
  EXPECT_EQ(s.ends, 0);
}

TEST(VideoPlayer, WithoutAFactoryOrASourceItSaysSoAndDoesNotPlay) {
  Runtime rt;
  ScopedVideoDecoderFactory none{nullptr};
  auto& o = rt.CreateObject("Screen");
  auto& player = o.AddComponent<VideoPlayer>();
  LogCapture log;
  player.SetUrl("clip.mp4");
  player.Play();
  EXPECT_FALSE(player.isPlaying());
  EXPECT_TRUE(log.Contains("no video decoder"));
}

// The player destroyed while its decoder is still busy: the late frames are dropped.
TEST(VideoPlayer, APlayerDestroyedWhileDecodingDropsTheLateFrames) {
  VideoScene s;
  s.player->Play();
  s.rt.DestroyImmediate(s.object);
  s.rt.WaitForJobs();
  s.rt.Step(kFrame);
  s.rt.Step(kFrame);
  EXPECT_EQ(s.ends, 0);
}

}  // namespace
