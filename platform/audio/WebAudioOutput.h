#pragma once
// Sound out through the browser's Web Audio: each voice the engine starts
// becomes a buffer source in the page, playing the clip's own samples.
//
// A clip's samples cross to the page once, the first time it plays, and are
// kept there under a number; a clip that has been freed since never lends
// its number to another. The page decides nothing: starts, changes and ends
// come from the engine's frame clock as for every backend.
//
// Index: WebAudioBridge (what the output asks of the page), WebAudioOutput.

#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "engine/audio/AudioOutput.h"

namespace platform::audio {

// The page side. The real one lives with the web app; tests use a double.
class WebAudioBridge {
 public:
  virtual ~WebAudioBridge() = default;
  // Keep these samples (interleaved 16-bit) as clip number clipId.
  virtual void Upload(int clipId, int sampleRate, int channels, std::span<const std::int16_t> samples) = 0;
  virtual void Forget(int clipId) = 0;  // its clip is gone
  virtual void Play(std::uint64_t voiceId, int clipId, bool loop, float volume) = 0;
  virtual void Change(std::uint64_t voiceId, bool loop, float volume) = 0;
  virtual void Stop(std::uint64_t voiceId) = 0;
};

class WebAudioOutput final : public engine::AudioOutput {
 public:
  explicit WebAudioOutput(std::shared_ptr<WebAudioBridge> bridge);

  void Begin(const engine::AudioVoice& voice) override;
  void Change(std::uint64_t id, bool loop, float volume) override;
  void End(std::uint64_t id, double time, bool reachedEnd) override;

  std::size_t clipsInPage() const { return _clips.size(); }

 private:
  struct Uploaded {
    std::weak_ptr<const engine::AudioClip> clip;
    int id;
  };
  int ClipId(const engine::AudioClipPtr& clip);
  void ForgetFreedClips();

  std::shared_ptr<WebAudioBridge> _bridge;
  std::map<const engine::AudioClip*, Uploaded> _clips;
  int _nextClip = 1;
};

}  // namespace platform::audio
