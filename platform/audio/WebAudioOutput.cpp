#include "platform/audio/WebAudioOutput.h"

#include <algorithm>

namespace platform::audio {

WebAudioOutput::WebAudioOutput(std::shared_ptr<WebAudioBridge> bridge) : _bridge(std::move(bridge)) {}

void WebAudioOutput::ForgetFreedClips() {
  for (auto it = _clips.begin(); it != _clips.end();) {
    if (it->second.clip.expired()) {
      _bridge->Forget(it->second.id);
      it = _clips.erase(it);
    } else {
      ++it;
    }
  }
}

int WebAudioOutput::ClipId(const engine::AudioClipPtr& clip) {
  // A freed clip's address may come back for a new clip: the weak pointer
  // tells the two apart, so the page never plays the old samples.
  if (auto it = _clips.find(clip.get()); it != _clips.end()) {
    if (!it->second.clip.expired()) return it->second.id;
    _bridge->Forget(it->second.id);
    _clips.erase(it);
  }
  ForgetFreedClips();
  const int id = _nextClip++;
  _bridge->Upload(id, clip->sampleRate(), clip->channels(), clip->samples());
  _clips[clip.get()] = Uploaded{clip, id};
  return id;
}

void WebAudioOutput::Begin(const engine::AudioVoice& voice) {
  if (!_bridge || !voice.clip) return;
  const int clip = ClipId(voice.clip);
  _bridge->Play(voice.id, clip, voice.loop, std::clamp(voice.volume, 0.0f, 1.0f));
}

void WebAudioOutput::Change(std::uint64_t id, bool loop, float volume) {
  if (_bridge) _bridge->Change(id, loop, std::clamp(volume, 0.0f, 1.0f));
}

void WebAudioOutput::End(std::uint64_t id, double, bool) {
  // Also at a natural end: the page's sound clock and the engine's frame
  // clock drift apart, and the engine's is the one the game hears.
  if (_bridge) _bridge->Stop(id);
}

}  // namespace platform::audio
