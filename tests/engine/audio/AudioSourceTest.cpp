/*
 * Checks how an AudioSource starts, overlays, loops, silences and ends its sounds, and to which
 * output the AudioSystem sends them. Most tests set a RecorderOutput on the runtime before
 * anything plays, step the runtime, and compare the recorder's entries with what the source says
 * of itself. played() keeps sounds that have ended, with their stop times, while Playing() gives
 * those still sounding. Times come from the runtime's unscaled clock, so no test waits for real
 * playback.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecorderOutput.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60;

// A silent clip of the given length at 1000 frames a second, so lengths are exact.
AudioClipPtr Clip(const std::string& name, double seconds) {
  // The vector fills itself with zeros, one sample a frame, so 0.1 s gives 100 of them. The cast
  // cuts off fractions, so lengths should be whole milliseconds.
  return std::make_shared<AudioClip>(name, 1000, 1, std::vector<std::int16_t>(std::size_t(seconds * 1000)));
}

// A runtime with a recorder, and one active object carrying a source.
struct AudioScene {
  Runtime rt;
  std::shared_ptr<RecorderOutput> recorder = std::make_shared<RecorderOutput>();
  // Both pointers refer to things the runtime owns, so they are good for as long as rt lives and
  // the object is not destroyed.
  SceneObject* object = nullptr;
  AudioSource* source = nullptr;

  AudioScene() {
    AudioSystem::Of(rt).SetOutput(recorder);
    object = &rt.CreateObject("Speaker");
    source = &object->AddComponent<AudioSource>();
    // One step gets the source's first frame over and moves the clock off zero, so a start time
    // left at 0 could not pass for a right one.
    rt.Step(kFrame);
  }
  double now() const { return rt.time().unscaledTime; }
};

TEST(AudioSource, PlayRestartsTheClipFromItsBeginning) {
  AudioScene s;
  s.source->clip = Clip("Song", 2.0);
  s.source->Play();
  // Read with no step after Play, so it is the very clock value the sound started at and can be
  // compared exactly.
  const double first = s.now();
  s.rt.RunFor(0.5);
  EXPECT_NEAR(s.source->time(), 0.5, 1e-9);
  s.source->Play();
  const double second = s.now();
  EXPECT_DOUBLE_EQ(s.source->time(), 0.0);

  const auto& played = s.recorder->played();
  // A fatal check, because the lines below index two entries. The first Play's entry stays in the
  // list after the second; reachedEnd tells a sound that was cut from one that ran out.
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].startTime, first);
  EXPECT_EQ(played[0].stopTime, second) << "the old sound stops where the new one starts";
  EXPECT_FALSE(played[0].reachedEnd);
  EXPECT_EQ(played[1].startTime, second);
  EXPECT_TRUE(played[1].playing());
  EXPECT_EQ(played[1].source, "Speaker");
  EXPECT_FALSE(played[1].oneShot);

  // Without a clip, Play only stops the old sound.
  s.source->clip = nullptr;
  LogCapture log;
  s.source->Play();
  EXPECT_FALSE(s.source->isPlaying());
  EXPECT_EQ(s.recorder->played().size(), 2u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no clip"));
}

TEST(AudioSource, PlayOneShotOverlaysWithoutTouchingTheClipAndIgnoresAnEmptyOne) {
  AudioScene s;
  auto music = Clip("Music", 10.0);
  s.source->clip = music;
  s.source->loop = true;
  s.source->volume = 0.8f;
  s.source->Play();
  s.source->PlayOneShot(Clip("Hello", 1.0), 0.5f);
  s.source->PlayOneShot(Clip("Hello", 1.0));

  EXPECT_EQ(s.source->clip, music);
  EXPECT_EQ(s.source->oneShotCount(), 2);
  // The entries come in the order the sounds started: the music at 0, then the two one-shots at 1
  // and 2. For the first one-shot, 0.8 times 0.5 gives the volume of 0.4.
  auto playing = s.recorder->Playing();
  ASSERT_EQ(playing.size(), 3u) << "the music goes on under both one-shots";
  EXPECT_EQ(playing[1].clip, "Hello");
  EXPECT_TRUE(playing[1].oneShot);
  EXPECT_FALSE(playing[1].loop) << "one-shots never loop";
  EXPECT_FLOAT_EQ(playing[1].volume, 0.4f) << "source volume times the one-shot's scale";

  LogCapture log;
  s.source->PlayOneShot(nullptr);
  EXPECT_EQ(s.recorder->played().size(), 3u);
  EXPECT_TRUE(log.Entries().empty()) << "an empty clip is ignored quietly";

  // Each one-shot ends at its own length; the music keeps playing.
  const double start = playing[1].startTime;
  s.rt.RunFor(1.0);
  EXPECT_EQ(s.source->oneShotCount(), 0);
  EXPECT_TRUE(s.source->isPlaying());
  // The stop time is the start plus the clip's length, not the time of the frame that noticed the
  // end, so it can be compared exactly although frames do not fall on it.
  EXPECT_EQ(s.recorder->played()[1].stopTime, start + 1.0);
  EXPECT_TRUE(s.recorder->played()[1].reachedEnd);
  EXPECT_TRUE(s.recorder->played()[0].playing());
}

TEST(AudioSource, StopStopsTheClipAndEveryOneShot) {
  AudioScene s;
  s.source->clip = Clip("Music", 10.0);
  s.source->Play();
  s.source->PlayOneShot(Clip("A", 5.0));
  s.source->PlayOneShot(Clip("B", 0.1));
  s.rt.RunFor(0.5);  // B has ended by itself by now
  s.source->Stop();
  const double stop = s.now();
  EXPECT_FALSE(s.source->isPlaying());
  EXPECT_DOUBLE_EQ(s.source->time(), 0.0);
  // Stop must end what still sounds and leave the rest alone: Music and A get the time of the
  // Stop, while B keeps the end it reached 0.1 s after its start.
  for (const auto& p : s.recorder->played()) {
    if (p.clip == "B") {
      EXPECT_TRUE(p.reachedEnd);
      EXPECT_NEAR(*p.stopTime, p.startTime + 0.1, 1e-9);
    } else {
      EXPECT_EQ(p.stopTime, stop) << p.clip;
      EXPECT_FALSE(p.reachedEnd) << p.clip;
    }
  }
  EXPECT_TRUE(s.recorder->Playing().empty());
}

TEST(AudioSource, FallsSilentWhenItBecomesInactiveAndWillNotPlayWhileInactive) {
  // silence makes the source inactive in one of three ways and restore undoes it. Both are given
  // the scene and the parent, since the cases act on different objects.
  struct Case {
    const char* why;
    std::function<void(AudioScene&, SceneObject& parent)> silence;
    std::function<void(AudioScene&, SceneObject& parent)> restore;
  };
  const std::vector<Case> cases = {
      {"its object deactivated", [](AudioScene& s, SceneObject&) { s.object->SetActive(false); },
       [](AudioScene& s, SceneObject&) { s.object->SetActive(true); }},
      {"an ancestor deactivated", [](AudioScene&, SceneObject& p) { p.SetActive(false); },
       [](AudioScene&, SceneObject& p) { p.SetActive(true); }},
      {"the component disabled", [](AudioScene& s, SceneObject&) { s.source->SetEnabled(false); },
       [](AudioScene& s, SceneObject&) { s.source->SetEnabled(true); }},
  };
  for (const auto& c : cases) {
    AudioScene s;
    auto& parent = s.rt.CreateObject("Screen");
    // The parent is there for the ancestor case: the speaker's own active flag stays set, and the
    // source must still fall silent.
    s.object->SetParent(&parent);
    s.source->clip = Clip("Music", 10.0);
    s.source->loop = true;
    s.source->Play();
    s.source->PlayOneShot(Clip("Voice", 3.0));
    s.rt.Step(kFrame);

    c.silence(s, parent);
    EXPECT_FALSE(s.source->isPlaying()) << c.why;
    EXPECT_TRUE(s.recorder->Playing().empty()) << c.why;

    // Started after the silencing, so the two messages counted below belong to the two refused
    // calls. The recorder likewise stays at two entries, the Music and the Voice from before.
    LogCapture log;
    s.source->Play();
    s.source->PlayOneShot(Clip("Voice", 3.0));
    EXPECT_EQ(s.recorder->played().size(), 2u) << c.why << ": nothing starts while inactive";
    EXPECT_EQ(log.Count("cannot play"), 2) << c.why;

    c.restore(s, parent);
    // The step gives a resumed sound its chance to start; neither the looping music nor the
    // one-shot may come back.
    s.rt.Step(kFrame);
    EXPECT_FALSE(s.source->isPlaying()) << c.why << ": coming back does not resume without play-on-enable";
  }
}

// Chooses the source's clip when it becomes active, as a screen picks its
// background music. It sits after the source, so the source's OnEnable runs first.
struct ClipChooser : Component {
  AudioSource* source = nullptr;
  std::vector<AudioClipPtr> clips;
  std::size_t next = 0;
  // Successive activations take the clips in turn: with two clips the indices run 0, 1, 0, 1. The
  // list must not be empty, or the remainder would divide by zero, and source must be set before
  // the object becomes active.
  void OnEnable() override { source->clip = clips[next++ % clips.size()]; }
};

// Records whether the source was already playing when Start ran.
struct StartProbe : Component {
  AudioSource* source = nullptr;
  bool playingAtStart = false;
  // Start runs once, so the probe keeps what it saw in the first frame after the first activation.
  void Start() override { playingAtStart = source->isPlaying(); }
};

TEST(AudioSource, PlayOnEnableStartsAtTheNextStartStageWithTheClipChosenInOnEnable) {
  Runtime rt;
  auto recorder = std::make_shared<RecorderOutput>();
  AudioSystem::Of(rt).SetOutput(recorder);
  auto& screen = rt.CreateObject("Screen");
  // Deactivated before the components are added, so the chooser's OnEnable does not run while its
  // source is still null and its list empty.
  screen.SetActive(false);
  auto& source = screen.AddComponent<AudioSource>();
  source.playOnAwake = true;
  source.loop = true;
  // A clip that must not be heard: if the source played from its own OnEnable, before the
  // chooser's, "Stale" would be recorded.
  source.clip = Clip("Stale", 5.0);
  auto& chooser = screen.AddComponent<ClipChooser>();
  chooser.source = &source;
  chooser.clips = {Clip("Ocean1", 30.0), Clip("Ocean2", 30.0)};
  auto& probe = screen.AddComponent<StartProbe>();
  probe.source = &source;
  rt.Step(kFrame);
  EXPECT_TRUE(recorder->played().empty()) << "an inactive source does not play";

  screen.SetActive(true);
  EXPECT_TRUE(recorder->played().empty()) << "not during OnEnable: the clip is not chosen yet";
  rt.Step(kFrame);
  ASSERT_EQ(recorder->ClipNames(), std::vector<std::string>{"Ocean1"});
  EXPECT_EQ(recorder->played()[0].startTime, rt.time().unscaledTime) << "in the first frame after";
  EXPECT_TRUE(recorder->played()[0].loop);
  EXPECT_TRUE(probe.playingAtStart) << "already playing when that frame's Starts run";

  // Each activation plays again, with the clip chosen that time (the
  // source's own Start does not run twice).
  screen.SetActive(false);
  screen.SetActive(true);
  rt.Step(kFrame);
  EXPECT_EQ(recorder->ClipNames(), (std::vector<std::string>{"Ocean1", "Ocean2"}));

  // Shown and hidden again before the next frame: nothing plays.
  screen.SetActive(false);
  screen.SetActive(true);
  screen.SetActive(false);
  // Hiding the screen cancels the start that was still waiting for this frame; the count stays at
  // two.
  rt.Step(kFrame);
  EXPECT_EQ(recorder->played().size(), 2u);

  // An explicit Play in between takes over: one start, not two.
  screen.SetActive(true);
  // The activation has left a start waiting. Play begins the sound at once and must also take that
  // one's place, or the step would add a fourth entry.
  source.Play();
  rt.Step(kFrame);
  EXPECT_EQ(recorder->played().size(), 3u);
  EXPECT_TRUE(source.isPlaying());
}

TEST(AudioSource, PlayOnEnableFromTheUiPassStartsInThatFramesStartStage) {
  // A button click shows a screen during the UI pass, after the audio
  // system's own pass of that frame.
  Runtime rt;
  auto recorder = std::make_shared<RecorderOutput>();
  AudioSystem::Of(rt).SetOutput(recorder);
  auto& screen = rt.CreateObject("Screen");
  screen.SetActive(false);
  auto& source = screen.AddComponent<AudioSource>();
  source.playOnAwake = true;
  source.clip = Clip("Ocean3", 30.0);
  auto& probe = screen.AddComponent<StartProbe>();
  probe.source = &source;
  bool clicked = false;
  // The hook runs in each frame's UI stage; the flag makes it show the screen once, so the second
  // step tests an ordinary frame.
  rt.AddStageHook(Stage::UiEvents, [&] {
    if (!clicked) screen.SetActive(true);
    clicked = true;
  });
  rt.Step(kFrame);
  ASSERT_EQ(recorder->ClipNames(), std::vector<std::string>{"Ocean3"});
  EXPECT_EQ(recorder->played()[0].startTime, rt.time().unscaledTime) << "not a frame late";
  EXPECT_TRUE(probe.playingAtStart);
  rt.Step(kFrame);
  EXPECT_EQ(recorder->played().size(), 1u) << "and only once";
}

TEST(AudioSource, LoopsOnUnscaledTimeAndALoopSwitchedOffFinishesItsPass) {
  AudioScene s;
  s.rt.SetTimeScale(0);  // a paused game still hears its music
  s.source->clip = Clip("Wave", 1.0);
  s.source->loop = true;
  s.source->Play();
  const double start = s.now();
  // Three whole passes and half of the fourth: time() gives the position within the pass, 0.5, not
  // the 3.5 s since the start.
  s.rt.RunFor(3.5);
  EXPECT_TRUE(s.source->isPlaying());
  EXPECT_NEAR(s.source->time(), 0.5, 1e-6);
  EXPECT_EQ(s.recorder->played().size(), 1u) << "a loop is one sound, not a start per pass";

  s.source->loop = false;
  s.source->volume = 0.25f;
  // Changes to loop and volume made on a playing source reach the recorder's entry with this step.
  s.rt.Step(kFrame);
  EXPECT_FALSE(s.recorder->played()[0].loop) << "the backend hears of the change";
  EXPECT_FLOAT_EQ(s.recorder->played()[0].volume, 0.25f);
  // The clock is now about 3.97 s after the start, still inside the fourth pass; the next 0.1 s
  // carries it past 4.0, where the sound must end.
  s.rt.RunFor(0.45);
  EXPECT_TRUE(s.source->isPlaying());
  s.rt.RunFor(0.1);
  EXPECT_FALSE(s.source->isPlaying());
  EXPECT_NEAR(*s.recorder->played()[0].stopTime, start + 4.0, 1e-6) << "at the end of the fourth pass";
  EXPECT_TRUE(s.recorder->played()[0].reachedEnd);
}

TEST(AudioSource, AClipEndsExactlyAtItsLengthOnTheFrameClock) {
  Runtime rt;
  auto recorder = std::make_shared<RecorderOutput>();
  AudioSystem::Of(rt).SetOutput(recorder);
  auto& source = rt.CreateObject("Speaker").AddComponent<AudioSource>();
  source.clip = Clip("Beep", 1.0);
  // A step before Play, so the start time is not zero and the end has to be counted from it.
  rt.Step(0.1);
  source.Play();
  const double start = rt.time().unscaledTime;
  for (int frame = 1; frame < 10; ++frame) rt.Step(0.1);
  EXPECT_TRUE(source.isPlaying()) << "nine frames are less than a second";
  rt.Step(0.1);
  // Ten steps of 0.1 s add up to a hair under a second; the clip still ends.
  EXPECT_FALSE(source.isPlaying()) << "ten frames of 0.1 s are a second, rounding aside";
  EXPECT_EQ(recorder->played()[0].stopTime, start + 1.0);
}

TEST(AudioSystem, SoundsGoToTheRuntimesOutputElseTheDefaultAndStayWhereTheyStarted) {
  auto fallback = std::make_shared<RecorderOutput>();
  // The default output is static and shared by runtimes, so it has to be cleared again below or it
  // would carry over into later tests.
  AudioSystem::SetDefaultOutput(fallback);
  {
    Runtime rt;
    auto& o = rt.CreateObject("Speaker");
    auto& source = o.AddComponent<AudioSource>();
    source.clip = Clip("Song", 10.0);
    source.Play();
    EXPECT_EQ(fallback->Count("Song"), 1) << "no output of its own: the default";

    // The output is changed while "Song" is playing: sounds started from now on go to the new one,
    // and Stop has to reach both.
    auto own = std::make_shared<RecorderOutput>();
    AudioSystem::Of(rt).SetOutput(own);
    source.PlayOneShot(Clip("Hi", 1.0));
    EXPECT_EQ(own->Count("Hi"), 1);
    EXPECT_EQ(fallback->Count("Hi"), 0);
    EXPECT_TRUE(fallback->Last("Song")->playing()) << "the running sound is not moved or cut";

    source.Stop();
    EXPECT_FALSE(fallback->Last("Song")->playing()) << "and it is stopped where it plays";
    EXPECT_FALSE(own->Last("Hi")->playing());
  }
  AudioSystem::SetDefaultOutput(nullptr);

  // No backend at all: silent, but the source still keeps time.
  Runtime rt;
  auto& source = rt.CreateObject("Speaker").AddComponent<AudioSource>();
  source.clip = Clip("Song", 0.5);
  source.Play();
  EXPECT_TRUE(source.isPlaying());
  // With no output to report an end, the source must find it from its clip's length and the clock:
  // 0.6 s is past 0.5 s.
  rt.RunFor(0.6);
  EXPECT_FALSE(source.isPlaying());
}

TEST(AudioSource, DestroyingTheObjectOrTheRuntimeEndsItsSounds) {
  // Declared outside the block so that it outlives the runtime and can still be asked afterwards.
  auto recorder = std::make_shared<RecorderOutput>();
  {
    Runtime rt;
    AudioSystem::Of(rt).SetOutput(recorder);
    auto& a = rt.CreateObject("A");
    auto& sa = a.AddComponent<AudioSource>();
    sa.clip = Clip("One", 10.0);
    sa.Play();
    auto& sb = rt.CreateObject("B").AddComponent<AudioSource>();
    sb.clip = Clip("Two", 10.0);
    // A loop does not run out by itself, so its end after the block must come from the runtime's
    // destruction.
    sb.loop = true;
    sb.Play();
    rt.Destroy(&a);
    // Destroy takes effect during this step, so the sound is checked after it; a and sa must not
    // be used from here on.
    rt.Step(kFrame);
    EXPECT_FALSE(recorder->Last("One")->playing());
    EXPECT_TRUE(recorder->Last("Two")->playing());
  }
  EXPECT_FALSE(recorder->Last("Two")->playing()) << "a runtime going away leaves nothing sounding";
}

}  // namespace
