#pragma once
// engine::VideoPlayer: plays a video file into a texture, with its sound
// through an audio source.
//
// - A new source clears "prepared". Prepare, and Play (which prepares
//   first), decode on a worker; prepared is reported in a later frame.
// - Play starts at the set frame (SetFrame; 0 by default). With
//   waitForFirstFrame the clock starts once that frame exists, so nothing
//   is skipped; without it the clock starts at Play and frames decoded late
//   are skipped.
// - The picture goes into targetTexture (made on the first frame when
//   there is none), resized to the video; a raw image shows it. Each shown
//   frame is applied, so a copy of the texture taken now stays as it is.
// - endReached fires at each natural end (each pass when looping), never on
//   Stop. Stop, a new source, or the player becoming inactive stop the
//   picture and the sound and drop the decoder; the last frame stays in the
//   texture.
// - Frames are timed on the runtime's unscaled clock, so a headless run sees
//   the same frames every time.
// - A file that cannot be opened or decoded is one error in the log and an
//   errorReceived event; the player stops.
//
// Decoding goes through the process-wide VideoDecoderFactory, a few frames
// per job, never more than one job per player at a time.
//
// Index: SOURCE, SETTINGS, PLAYBACK, THE FILE, EVENTS, LIFECYCLE.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render/Texture.h"
#include "engine/video/VideoDecoder.h"

namespace engine {

class VideoPlayer : public Component {
 public:
  ~VideoPlayer() override;

  /* SOURCE */
  void SetUrl(std::string file);  // a path; a different one stops the player and clears prepared
  const std::string& url() const { return _url; }

  /* SETTINGS (authored) */
  bool waitForFirstFrame = true;
  bool isLooping = false;
  TexturePtr targetTexture;  // where the picture goes
  Ref<AudioSource> audioOutput;  // plays the sound track; none: silent

  /* PLAYBACK */
  void Prepare();                 // decodes the first frame on a worker; without a source, nothing
  bool isPrepared() const { return _prepared; }
  void Play();                    // from the set frame; prepares first when needed
  void Stop();
  bool isPlaying() const { return _playing; }
  // The frame shown while playing; otherwise the frame the next Play starts at.
  long long frame() const;
  void SetFrame(long long frame);  // below 0 counts as 0; while playing, plays on from there

  /* THE FILE (known once prepared; 0 before) */
  int width() const { return _info.width; }
  int height() const { return _info.height; }
  double frameRate() const { return _info.frameRate; }
  long long frameCount() const { return _info.frameCount; }
  double length() const { return _info.frameRate > 0 ? double(_info.frameCount) / _info.frameRate : 0; }
  long long framesShown() const { return _framesShown; }  // since the last Play

  /* EVENTS */
  Event<VideoPlayer*> prepareCompleted;
  Event<VideoPlayer*> started;     // the clock of a Play started
  Event<VideoPlayer*> endReached;  // a natural end
  Event<VideoPlayer*, const std::string&> errorReceived;

 protected:
  /* LIFECYCLE */
  void Update() override;
  void OnDisable() override;

 private:
  struct Session;
  struct Batch;
  static constexpr int kFramesPerJob = 8;  // a job decodes this many frames at most
  static constexpr std::size_t kQueueLow = 4;  // ask for more below this many queued

  void StartSession();  // a fresh decoder from _startFrame
  void DropSession();
  void RequestFrames();
  static void ReadFrames(Session& session, Batch& batch);  // up to kFramesPerJob, on the worker
  void RunDecodeJob(std::function<void(Session&, Batch&)> work);
  void OnBatch(std::uint64_t generation, const std::shared_ptr<Batch>& batch);
  void StartClock();
  void StartSound(double offsetSeconds);
  void StopSound();
  void Show(const VideoFrame& frame);
  void Fail(const std::string& message);
  double Now() const;

  std::string _url;
  VideoInfo _info;
  std::shared_ptr<Session> _session;
  std::uint64_t _generation = 0;
  std::deque<VideoFrame> _queue;
  bool _jobRunning = false;
  bool _decoderAtEnd = false;
  bool _preparing = false;
  bool _prepared = false;
  bool _sessionUsed = false;  // frames of this session were shown
  bool _playing = false;
  bool _clockRunning = false;
  bool _soundStarted = false;
  double _clockStart = 0;
  long long _startFrame = 0;
  long long _shown = -1;
  long long _framesShown = 0;
};

}  // namespace engine
