#pragma once
// A backend for tests: writes down what played, when, and how it ended,
// instead of making a sound.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace engine {

struct PlayedClip {
  std::uint64_t id = 0;
  std::string clip;     // the clip's name
  std::string source;   // the source's scene object
  double startTime = 0; // runtime's unscaled clock
  bool oneShot = false;
  bool loop = false;    // as last set
  float volume = 1;     // as last set
  std::optional<double> stopTime;  // unset while it plays
  bool reachedEnd = false;         // ended by itself rather than by a stop
  bool playing() const { return !stopTime.has_value(); }
};

class RecorderOutput : public AudioOutput {
 public:
  void Begin(const AudioVoice& voice) override;
  void Change(std::uint64_t id, bool loop, float volume) override;
  void End(std::uint64_t id, double time, bool reachedEnd) override;

  const std::vector<PlayedClip>& played() const { return _played; }  // every start, in order
  std::vector<PlayedClip> Playing() const;           // those not yet over
  std::vector<std::string> ClipNames() const;        // names of every start, in order
  int Count(std::string_view clipName) const;        // starts of that clip
  const PlayedClip* Last(std::string_view clipName = {}) const;  // latest start (of that clip); null if none
  void Clear() { _played.clear(); }

 private:
  PlayedClip* Find(std::uint64_t id);
  std::vector<PlayedClip> _played;
};

}  // namespace engine
