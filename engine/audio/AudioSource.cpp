#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace engine {
namespace {
// Frame times summed over many frames drift by a few ulps; a clip of 1 s at
// 60 frames a second must end on frame 60, not 61.
constexpr double kTimeEpsilon = 1e-9;
std::atomic<std::uint64_t> g_nextVoiceId{1};
}  // namespace

AudioSource::~AudioSource() {
  // Normally OnDisable has silenced everything; this is the safety net for a
  // source freed without it. The runtime may be gone: use only what we hold.
  if (_main) End(*_main, _lastTime, false);
  for (auto& s : _oneShots) End(s, _lastTime, false);
}

double AudioSource::Now() const { return runtime().time().unscaledTime; }

float AudioSource::Volume() const { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }

AudioSystem& AudioSource::System() const { return AudioSystem::Of(runtime()); }

AudioSource::Sound AudioSource::Begin(const AudioClipPtr& c, bool oneShot, float scale) {
  Sound s;
  s.scale = std::isfinite(scale) ? std::clamp(scale, 0.0f, 1.0f) : 0.0f;
  s.voice.id = g_nextVoiceId.fetch_add(1);
  s.voice.clip = c;
  s.voice.source = object().name();
  s.voice.startTime = Now();
  s.voice.oneShot = oneShot;
  s.voice.loop = !oneShot && loop && c->length() > 0;
  s.voice.volume = Volume() * s.scale;
  s.output = System().output();
  if (s.output) s.output->Begin(s.voice);
  return s;
}

void AudioSource::End(Sound& sound, double time, bool reachedEnd) {
  if (sound.output) sound.output->End(sound.voice.id, time, reachedEnd);
  sound.output.reset();
}

void AudioSource::Sync() const {
  const double now = Now();
  _lastTime = now;
  auto update = [&](Sound& s, bool wantLoop, float wantVolume) {
    AudioVoice& v = s.voice;
    const double length = v.clip->length();
    wantLoop = wantLoop && length > 0;
    if (wantLoop != v.loop || wantVolume != v.volume) {
      // The pass under way is the last one: count it from its own start.
      if (v.loop && !wantLoop) v.startTime = now - std::fmod(now - v.startTime, length);
      v.loop = wantLoop;
      v.volume = wantVolume;
      if (s.output) s.output->Change(v.id, v.loop, v.volume);
    }
    if (!v.loop && now + kTimeEpsilon >= v.startTime + length) {
      End(s, v.startTime + length, true);
      return true;
    }
    return false;
  };
  if (_main && update(*_main, loop, Volume())) _main.reset();
  std::erase_if(_oneShots, [&](Sound& s) { return update(s, false, Volume() * s.scale); });
}

void AudioSource::StopAll(double time) {
  if (_main) End(*_main, time, false);
  _main.reset();
  for (auto& s : _oneShots) End(s, time, false);
  _oneShots.clear();
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    LogWarning("AudioSource on '" + object().name() + "' cannot play while inactive");
    return;
  }
  _pendingPlay = false;
  Sync();
  if (_main) End(*_main, Now(), false);
  _main.reset();
  if (!clip) {
    LogWarning("AudioSource on '" + object().name() + "' has no clip to play");
    return;
  }
  _main = Begin(clip, false, 1);
  System().Track(this);
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
  if (!oneShot) return;
  if (!isActiveAndEnabled()) {
    LogWarning("AudioSource on '" + object().name() + "' cannot play '" + oneShot->name() +
               "' while inactive");
    return;
  }
  Sync();
  _oneShots.push_back(Begin(oneShot, true, volumeScale));
  System().Track(this);
}

void AudioSource::Stop() {
  _pendingPlay = false;
  if (!hasSounds()) return;
  Sync();  // what ran out before now ended by itself
  StopAll(Now());
}

bool AudioSource::isPlaying() const {
  if (!hasSounds()) return false;
  Sync();
  return hasSounds();
}

double AudioSource::time() const {
  if (!_main) return 0;
  Sync();
  if (!_main) return 0;
  const AudioVoice& v = _main->voice;
  const double elapsed = Now() - v.startTime;
  const double length = v.clip->length();
  return v.loop ? std::fmod(elapsed, length) : std::min(elapsed, length);
}

int AudioSource::oneShotCount() const {
  if (_oneShots.empty()) return 0;
  Sync();
  return int(_oneShots.size());
}

void AudioSource::OnEnable() {
  if (!playOnAwake) return;
  _pendingPlay = true;
  System().QueueStart(this);
}

void AudioSource::Start() {
  // Enabled during this frame's UI pass, after the audio system's own pass.
  if (_pendingPlay) Play();
}

void AudioSource::OnDisable() {
  _pendingPlay = false;
  if (!hasSounds()) return;
  Sync();
  StopAll(Now());
}

}  // namespace engine
