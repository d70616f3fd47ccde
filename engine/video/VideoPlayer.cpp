/*
 * Decodes a video on a worker, a few frames per job, and shows the frames on the main thread by
 * the unscaled clock. StartSession opens a pass over the file, RunDecodeJob brings each batch back
 * to OnBatch, which fills the queue, and Update takes due frames off it for Show and asks for
 * more. Each job carries the generation it started in; DropSession raises that number, so batches
 * of an abandoned pass are ignored. Since a decoder only reads forward, moving back or looping
 * means a new session.
 */
#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

/* ---- the decoder factory ---- */

namespace {
// Mutex and slot are built on first use, so a factory can be set during static initialisation of
// another source file.
std::mutex& FactoryMutex() {
  static std::mutex m;
  return m;
}
VideoDecoderFactory& FactorySlot() {
  static VideoDecoderFactory f;
  return f;
}
}  // namespace

VideoDecoderFactory SetVideoDecoderFactory(VideoDecoderFactory factory) {
  std::lock_guard lock(FactoryMutex());
  return std::exchange(FactorySlot(), std::move(factory));
}

VideoDecoderFactory GetVideoDecoderFactory() {
  std::lock_guard lock(FactoryMutex());
  // Returns a copy, so the caller runs the factory without holding the lock and a later swap does
  // not disturb it.
  return FactorySlot();
}

/* ---- sessions and batches ---- */

// One pass over the file. Only the job in flight touches the decoder.
struct VideoPlayer::Session {
  std::unique_ptr<VideoDecoder> decoder;
  std::string file;
  long long startFrame = 0;
  bool opened = false;
};

// What a job hands back to the main thread.
struct VideoPlayer::Batch {
  bool opened = false;  // this job opened the file: info is set
  VideoInfo info;
  std::vector<VideoFrame> frames;
  bool atEnd = false;
  std::string error;
};

VideoPlayer::~VideoPlayer() = default;

double VideoPlayer::Now() const { return runtime().time().unscaledTime; }

/* ---- source ---- */

void VideoPlayer::SetUrl(std::string file) {
  if (file == _url) return;
  Stop();
  _url = std::move(file);
  // Width, frame count and the rest read 0 again until the new file has been opened.
  _info = {};
}

/* ---- playback ---- */

long long VideoPlayer::frame() const { return _playing && _shown >= 0 ? _shown : _startFrame; }

void VideoPlayer::SetFrame(long long frame) {
  frame = std::max(0LL, frame);
  // Setting the same frame still rewinds once frames were shown: SetFrame(0) at frame 40 of a pass
  // from 0 starts over, but does nothing before the first picture.
  const bool moved = frame != _startFrame || _sessionUsed;
  _startFrame = frame;
  if (!moved || !_session) return;
  // The decoder reads forward only: a new position is a new pass.
  const bool playing = _playing;
  StopSound();
  DropSession();
  _clockRunning = false;
  if (playing) {
    StartSession();
    if (!waitForFirstFrame) StartClock();
  }
}

void VideoPlayer::Prepare() {
  // Nothing to prepare yet: the source may be chosen just before Play.
  if (_prepared || _preparing || _url.empty()) return;
  StartSession();
}

void VideoPlayer::Play() {
  if (!isActiveAndEnabled()) {
    LogWarning("Video: Play on an inactive player '" + object().name() + "'");
    return;
  }
  if (_playing) return;
  if (_sessionUsed) DropSession();  // a finished or stopped pass does not restart by itself
  _playing = true;
  _framesShown = 0;
  if (!_prepared && !_preparing) StartSession();
  // Otherwise OnBatch starts the clock when the first batch lands.
  if (_prepared || !waitForFirstFrame) StartClock();
}

void VideoPlayer::Stop() {
  _playing = false;
  _clockRunning = false;
  StopSound();
  DropSession();
  _startFrame = 0;
}

void VideoPlayer::StartSession() {
  auto factory = GetVideoDecoderFactory();
  if (!factory) {
    Fail("Video: no video decoder in this build; cannot play " + _url);
    return;
  }
  if (_url.empty()) {
    Fail("Video: no source set on '" + object().name() + "'");
    return;
  }
  // Must come before the fields below are set, because it clears _session and _preparing.
  DropSession();
  _session = std::make_shared<Session>();
  _session->file = _url;
  _session->startFrame = _startFrame;
  _preparing = true;
  // The factory may do work of its own; it runs on the worker with the rest.
  RunDecodeJob([factory](Session& session, Batch& batch) {
    session.decoder = factory();
    if (!session.decoder) throw VideoError("the video decoder could not be made");
    batch.info = session.decoder->Open(session.file);
    session.opened = batch.opened = true;
    VideoFrame skipped;
    // There is no seeking: starting at frame 100 decodes 100 frames into one reused buffer and
    // throws them away.
    for (long long n = 0; n < session.startFrame; ++n) {
      if (!session.decoder->Read(skipped)) {
        batch.atEnd = true;
        return;
      }
    }
    ReadFrames(session, batch);
  });
}

void VideoPlayer::DropSession() {
  ++_generation;  // the job in flight, if any, is dropped when it lands
  _session.reset();
  _queue.clear();
  // The old job may still be running, on its own session. Its batch fails the generation test in
  // OnBatch before reaching this flag, so it cannot clear the flag for a newer job.
  _jobRunning = false;
  _decoderAtEnd = false;
  _preparing = false;
  _prepared = false;
  _sessionUsed = false;
}

void VideoPlayer::RequestFrames() {
  // Asking at 3 queued frames or fewer, with up to 8 per job, keeps the queue at 11 decoded
  // pictures at most.
  if (!_session || _jobRunning || _decoderAtEnd || _queue.size() >= kQueueLow) return;
  RunDecodeJob(&VideoPlayer::ReadFrames);
}

void VideoPlayer::ReadFrames(Session& session, Batch& batch) {
  for (int n = 0; n < kFramesPerJob; ++n) {
    VideoFrame next;
    if (!session.decoder->Read(next)) {
      batch.atEnd = true;
      return;
    }
    batch.frames.push_back(std::move(next));
  }
}

// One decode job at a time: work runs on the worker, its batch comes back to
// the main thread, where a stopped or moved player drops it.
void VideoPlayer::RunDecodeJob(std::function<void(Session&, Batch&)> work) {
  // The job holds its own reference, so the decoder stays alive until the work ends, even after
  // DropSession.
  auto session = _session;
  auto batch = std::make_shared<Batch>();
  const auto generation = _generation;
  Ref<VideoPlayer> self(this);
  _jobRunning = true;
  runtime().RunJob(
      [session, batch, work = std::move(work)] {
        try {
          work(*session, *batch);
        } catch (const std::exception& e) {
          // The exception is carried back as text and reported by Fail on the main thread.
          batch->error = e.what();
        }
      },
      [self, generation, batch] {
        if (auto* p = self.get()) p->OnBatch(generation, batch);
      });
}

void VideoPlayer::OnBatch(std::uint64_t generation, const std::shared_ptr<Batch>& batch) {
  if (generation != _generation) return;  // stopped or moved since
  _jobRunning = false;
  if (!batch->error.empty()) {
    Fail("Video: cannot play " + _url + ": " + batch->error);
    return;
  }
  if (batch->opened) _info = batch->info;
  for (auto& f : batch->frames) _queue.push_back(std::move(f));
  if (batch->atEnd) {
    _decoderAtEnd = true;
    // Containers may promise more frames than the stream holds: end on time.
    long long last = _queue.empty() ? _startFrame - 1 : _queue.back().index;
    if (_shown > last) last = _shown;
    // Update ends playback by frameCount. If 100 frames were promised but the last one read is 95,
    // the count becomes 96; with an empty queue the last shown frame decides.
    if (last + 1 < _info.frameCount) _info.frameCount = std::max(0LL, last + 1);
  }
  if (_preparing) {
    _preparing = false;
    // Set before the event, so a listener that calls Play there gets its clock at once; the
    // _clockRunning test below then avoids a second start.
    _prepared = true;
    prepareCompleted.Invoke(this);
    if (_playing && !_clockRunning) StartClock();
    // The clock began at Play without waiting, so the sound joins late: start frame 60 at 30 fps,
    // prepared 0.5 s after Play, begins at 2.5 s.
    if (_playing && _clockRunning && !_soundStarted) StartSound(_startFrame / _info.frameRate + (Now() - _clockStart));
  }
}

void VideoPlayer::StartClock() {
  LogInfo("Video: playing " + std::filesystem::path(_url).filename().string() + " from frame " +
          std::to_string(_startFrame));
  _clockRunning = true;
  _clockStart = Now();
  _soundStarted = false;
  // When not yet prepared the track is unknown, and OnBatch starts the sound later.
  if (_prepared) StartSound(_startFrame / _info.frameRate);
  started.Invoke(this);
}

void VideoPlayer::StartSound(double offsetSeconds) {
  _soundStarted = true;
  if (!audioOutput || !_info.audio || !audioOutput->isActiveAndEnabled()) return;
  const auto& track = _info.audio;
  const auto skip = static_cast<std::size_t>(std::max(0.0, offsetSeconds) * track->sampleRate());
  if (skip >= track->frames()) return;
  AudioClipPtr clip = track;
  if (skip > 0) {
    const auto channels = static_cast<std::size_t>(track->channels());
    // Samples of all channels are interleaved, so the offset is frames times channels: 1.5 s at
    // 48000 Hz stereo skips 144000 samples. The tail is copied into a new clip and the full track
    // stays intact for later passes.
    std::vector<std::int16_t> rest(track->samples().begin() + static_cast<std::ptrdiff_t>(skip * channels),
                                   track->samples().end());
    clip = std::make_shared<AudioClip>(track->name(), track->sampleRate(), track->channels(), std::move(rest));
  }
  audioOutput->clip = clip;
  audioOutput->Play();
}

void VideoPlayer::StopSound() {
  // Until StartSound has run, the audio source is left alone.
  if (_soundStarted && audioOutput && audioOutput->isActiveAndEnabled()) audioOutput->Stop();
  _soundStarted = false;
}

void VideoPlayer::Show(const VideoFrame& f) {
  const int w = _info.width, h = _info.height;
  // A frame of the wrong size is dropped, since the copy below relies on source and texture both
  // holding w × h × 4 bytes.
  if (f.rgba.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) return;
  if (!targetTexture) targetTexture = std::make_shared<Texture>(w, h);
  if (targetTexture->width() != w || targetTexture->height() != h ||
      targetTexture->format() != TextureFormat::RGBA8)
    targetTexture->Reformat(w, h, TextureFormat::RGBA8);
  std::memcpy(targetTexture->data(), f.rgba.data(), f.rgba.size());
  targetTexture->Apply();
  _shown = f.index;
  // Tells Play and SetFrame that this pass has moved on from its start frame.
  _sessionUsed = true;
  ++_framesShown;
}

void VideoPlayer::Fail(const std::string& message) {
  LogError(message);
  _playing = false;
  _clockRunning = false;
  StopSound();
  DropSession();
  // Sent last, so listeners see a player already stopped. Unlike Stop, _startFrame is kept.
  errorReceived.Invoke(this, message);
}

/* ---- lifecycle ---- */

void VideoPlayer::Update() {
  // A prepared player that is not playing still fills its queue here.
  if (!_playing || !_clockRunning || !_prepared) {
    RequestFrames();
    return;
  }
  const double fps = _info.frameRate;
  // From start frame 10, 0.5 s at 30 fps wants frame 25. The small addend keeps a product such as
  // 2.9999999 from being floored to 2.
  const long long wanted = _startFrame + static_cast<long long>(std::floor((Now() - _clockStart) * fps + 1e-6));
  // Late frames are skipped: the picture keeps time with the clock and the sound.
  VideoFrame due;
  bool have = false;
  // With 20 to 24 queued and 22 wanted, 20 to 22 leave the queue and only 22 is shown.
  while (!_queue.empty() && _queue.front().index <= wanted) {
    due = std::move(_queue.front());
    _queue.pop_front();
    have = true;
  }
  if (have) Show(due);
  // Tested after Show, so a last frame that falls due late is still drawn. Frames run to
  // frameCount - 1, which gives the last one its full time on screen.
  if (wanted >= _info.frameCount) {
    StopSound();
    DropSession();
    _clockRunning = false;
    if (isLooping) {
      // Further passes begin at the file's first frame, whatever SetFrame chose for this one.
      _startFrame = 0;
      StartSession();
      if (!waitForFirstFrame) StartClock();
    } else {
      _playing = false;
      _startFrame = 0;
    }
    LogInfo("Video: reached the end of " + std::filesystem::path(_url).filename().string());
    // Comes after the state is settled, so without looping a listener can call Play to start
    // again.
    endReached.Invoke(this);
    return;
  }
  RequestFrames();
}

void VideoPlayer::OnDisable() {
  // Also drops a session that was only prepared. An idle player skips Stop and so keeps the frame
  // set by SetFrame.
  if (_playing || _session) Stop();
}

}  // namespace engine
