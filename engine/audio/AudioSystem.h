#pragma once
// engine::AudioSystem: the audio service of one runtime. It picks the
// backend, starts the play-on-enable sources, and each frame ends the sounds
// that ran out and passes loop and volume changes on.
//
// Backend choice, for every sound at the moment it starts:
//   AudioSystem::Of(runtime).SetOutput(out)   this runtime only (tests: a RecorderOutput)
//   AudioSystem::SetDefaultOutput(out)        every runtime that set none (the app: SDL)
//   neither                                   silent; sources still keep time
// A sound stays on the backend it started on, so swapping backends never
// cuts or moves a running sound.
//
// It runs in the runtime's UiEvents stage, just before the pending Starts:
// a play-on-enable source enabled since the last pass starts there, with the
// clip chosen by whatever OnEnable ran in between. (One enabled for the first
// time later in the same UI pass starts in its own Start, in the same frame;
// one re-enabled there starts in the next frame's pass.) All time is the
// runtime's unscaled clock, so a headless run hears the same thing every time.
//
// One per runtime, made on first use, gone with the runtime. Main thread only.

#include <memory>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Runtime.h"

namespace engine {

class AudioSource;

namespace detail {
template <typename T>
T& ServiceOf(Runtime&, Stage);
}

class AudioSystem {
 public:
  static AudioSystem& Of(Runtime& runtime);  // this runtime's, made on first use
  static AudioSystem& Current();             // Of(Runtime::Current())

  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;
  ~AudioSystem();

  /* BACKEND */
  void SetOutput(std::shared_ptr<AudioOutput> output);  // nullptr: back to the default
  std::shared_ptr<AudioOutput> output() const;          // what a sound starting now goes to; may be null
  static void SetDefaultOutput(std::shared_ptr<AudioOutput> output);  // process-wide; any thread
  static std::shared_ptr<AudioOutput> DefaultOutput();

  /* STATE */
  int soundingSources() const;  // sources with a sound not yet over (as of the last pass)

 private:
  template <typename T>
  friend T& detail::ServiceOf(Runtime&, Stage);
  friend class AudioSource;
  explicit AudioSystem(Runtime& runtime) : _runtime(runtime) {}
  void RunStage();

  void QueueStart(AudioSource* source);  // play-on-enable
  void Track(AudioSource* source);       // has sounds to watch

  Runtime& _runtime;
  std::shared_ptr<AudioOutput> _output;
  std::vector<Ref<AudioSource>> _pendingStarts;
  std::vector<Ref<AudioSource>> _sounding;
};

}  // namespace engine
