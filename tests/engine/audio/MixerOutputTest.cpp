#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/MixerOutput.h"

using namespace engine;

namespace {

AudioClipPtr Constant(float value, std::size_t frames, int rate = 100, int channels = 1) {
  std::vector<float> s(frames * std::size_t(channels), value);
  return AudioClip::FromFloats("c", rate, channels, s);
}

AudioVoice Voice(std::uint64_t id, AudioClipPtr clip, bool loop = false, float volume = 1) {
  AudioVoice v;
  v.id = id;
  v.clip = std::move(clip);
  v.loop = loop;
  v.volume = volume;
  return v;
}

std::vector<float> Render(MixerOutput& m, std::size_t frames) {
  std::vector<float> out(frames * std::size_t(m.channels()), 99.0f);  // must be overwritten
  m.Render(out.data(), frames);
  return out;
}

TEST(MixerOutput, SumsVoicesAtTheirVolumesAndClampsTheSum) {
  MixerOutput m(100, 1);
  m.Begin(Voice(1, Constant(0.25f, 10), false, 1.0f));
  m.Begin(Voice(2, Constant(0.5f, 10), false, 0.5f));
  auto out = Render(m, 4);
  for (float s : out) EXPECT_NEAR(s, 0.5f, 1e-3f);

  m.Begin(Voice(3, Constant(1.0f, 10)));
  out = Render(m, 2);
  for (float s : out) EXPECT_FLOAT_EQ(s, 1.0f) << "1.5 clamped";

  m.Change(3, false, 0.0f);
  out = Render(m, 1);
  EXPECT_NEAR(out[0], 0.5f, 1e-3f) << "a volume change applies from the next sample";
  m.End(1, 0, false);
  m.End(2, 0, false);
  out = Render(m, 1);
  EXPECT_FLOAT_EQ(out[0], 0.0f) << "ended voices are silent; silence is written, not left";
}

TEST(MixerOutput, AVoicePlaysItsSamplesOnceThenIsDroppedUnlessItLoops) {
  MixerOutput m(100, 1);
  m.Begin(Voice(1, Constant(0.5f, 3)));
  m.Begin(Voice(2, Constant(0.25f, 3), true));
  auto out = Render(m, 8);
  // Three frames of both, then the loop alone (interpolation at the wrap
  // meets the same value, so the samples stay flat).
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[std::size_t(i)], i < 3 ? 0.75f : 0.25f, 1e-3f) << i;
  EXPECT_EQ(m.voiceCount(), 1u);
  m.Change(2, false, 1);
  Render(m, 8);
  EXPECT_EQ(m.voiceCount(), 0u) << "a loop switched off ends at the end of its pass";
}

TEST(MixerOutput, ResamplesLinearlyAndSpreadsChannels) {
  // A ramp at 50 Hz played at 100 Hz: every second output sample falls
  // halfway between two clip samples.
  auto ramp = AudioClip::FromFloats("ramp", 50, 1, std::vector<float>{0.0f, 0.5f, 1.0f});
  MixerOutput m(100, 2);
  m.Begin(Voice(1, ramp));
  auto out = Render(m, 6);
  const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f};  // the last fades toward silence
  for (int f = 0; f < 6; ++f) {
    EXPECT_NEAR(out[std::size_t(2 * f)], expected[f], 1e-3f) << f;
    EXPECT_EQ(out[std::size_t(2 * f)], out[std::size_t(2 * f + 1)]) << "mono goes to both channels";
  }

  // Stereo into a mono device is averaged.
  auto stereo = AudioClip::FromFloats("lr", 100, 2, std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f});
  MixerOutput mono(100, 1);
  mono.Begin(Voice(2, stereo));
  EXPECT_NEAR(Render(mono, 1)[0], 0.5f, 1e-3f);
}

}  // namespace
