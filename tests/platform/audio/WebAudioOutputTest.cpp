/*
 * Checks the order and content of everything WebAudioOutput sends to a web page. A bridge double
 * turns each call into one line of text, so a single vector comparison covers uploads, voice calls
 * and clean-up together. Voices go in through Begin, Change and End, and the tests hold or drop
 * their own clip pointers to decide when a clip dies.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "platform/audio/WebAudioOutput.h"

using platform::audio::WebAudioBridge;
using platform::audio::WebAudioOutput;

namespace {

class PageDouble : public WebAudioBridge {
 public:
  void Upload(int clipId, int sampleRate, int channels, std::span<const std::int16_t> samples) override {
    // The size is the length of the whole span, and the first sample shows which clip's data came
    // across. An empty span is logged as 0 instead of being read.
    calls.push_back("upload " + std::to_string(clipId) + " " + std::to_string(sampleRate) + "Hz " +
                    std::to_string(channels) + "ch " + std::to_string(samples.size()) + " first " +
                    std::to_string(samples.empty() ? 0 : samples[0]));
  }
  void Forget(int clipId) override { calls.push_back("forget " + std::to_string(clipId)); }
  void Play(std::uint64_t voiceId, int clipId, bool loop, float volume) override {
    // std::to_string writes six decimals, so four characters keep two of them: 0.5 becomes "0.50".
    calls.push_back("play " + std::to_string(voiceId) + " clip " + std::to_string(clipId) + (loop ? " loop " : " once ") +
                    std::to_string(volume).substr(0, 4));
  }
  void Change(std::uint64_t voiceId, bool loop, float volume) override {
    calls.push_back("change " + std::to_string(voiceId) + (loop ? " loop " : " once ") + std::to_string(volume).substr(0, 4));
  }
  void Stop(std::uint64_t voiceId) override { calls.push_back("stop " + std::to_string(voiceId)); }
  std::vector<std::string> calls;
};

engine::AudioClipPtr Clip(std::int16_t first, int rate = 22050) {
  return std::make_shared<engine::AudioClip>("c", rate, 1, std::vector<std::int16_t>{first, 0, 0});
}

engine::AudioVoice Voice(std::uint64_t id, engine::AudioClipPtr clip, bool loop = false, float volume = 1) {
  // The clip is taken by value and moved in, so a clip made in the call itself has this voice as
  // its only owner.
  engine::AudioVoice v;
  v.id = id;
  v.clip = std::move(clip);
  v.loop = loop;
  v.volume = volume;
  return v;
}

}  // namespace

TEST(WebAudioOutput, AClipCrossesToThePageOnceAndItsVoicesFollowTheEngine) {
  auto page = std::make_shared<PageDouble>();
  WebAudioOutput out(page);
  auto music = Clip(7);
  out.Begin(Voice(1, music, true, 0.5f));
  out.Begin(Voice(2, music));           // the same clip again: no second upload
  out.Change(1, false, 2.0f);           // a volume out of range is kept to 1
  out.End(2, 0.1, true);
  out.End(1, 0.2, false);
  EXPECT_EQ(page->calls, (std::vector<std::string>{
                             "upload 1 22050Hz 1ch 3 first 7",
                             "play 1 clip 1 loop 0.50",
                             "play 2 clip 1 once 1.00",
                             "change 1 once 1.00",
                             "stop 2",
                             "stop 1",
                         }));
  // Both voices have ended, yet the clip still counts and no "forget" was logged, because music
  // still owns it.
  EXPECT_EQ(out.clipsInPage(), 1u);
}

TEST(WebAudioOutput, AFreedClipIsForgottenAndNeverLendsItsNumberToANewOne) {
  auto page = std::make_shared<PageDouble>();
  WebAudioOutput out(page);
  out.Begin(Voice(1, Clip(1)));  // the clip dies with the voice's copy
  // A new clip, likely at the freed one's address, must be uploaded afresh.
  auto second = Clip(2, 44100);
  out.Begin(Voice(2, second));
  // "forget 1" has to come before "upload 2", and the new clip gets number 2 even if its address
  // is the old one.
  EXPECT_EQ(page->calls, (std::vector<std::string>{
                             "upload 1 22050Hz 1ch 3 first 1",
                             "play 1 clip 1 once 1.00",
                             "forget 1",
                             "upload 2 44100Hz 1ch 3 first 2",
                             "play 2 clip 2 once 1.00",
                         }));
  EXPECT_EQ(out.clipsInPage(), 1u);
}
