/*
 * Keeps one entry per Begin and lets Change and End update that entry by id. Ended entries stay in
 * the list, so queries cover the whole history until Clear.
 */
#include "engine/audio/RecorderOutput.h"

namespace engine {

void RecorderOutput::Begin(const AudioVoice& voice) {
  PlayedClip p;
  p.id = voice.id;
  p.clip = voice.clip ? voice.clip->name() : std::string();
  p.source = voice.source;
  p.startTime = voice.startTime;
  p.oneShot = voice.oneShot;
  p.loop = voice.loop;
  p.volume = voice.volume;
  _played.push_back(std::move(p));
}

// Searches from the newest entry, so a repeated id finds its latest start. The pointer is good
// only until the list next grows or is cleared.
PlayedClip* RecorderOutput::Find(std::uint64_t id) {
  for (auto it = _played.rbegin(); it != _played.rend(); ++it)
    if (it->id == id) return &*it;
  return nullptr;
}

void RecorderOutput::Change(std::uint64_t id, bool loop, float volume) {
  if (auto* p = Find(id); p && p->playing()) {
    p->loop = loop;
    p->volume = volume;
  }
}

void RecorderOutput::End(std::uint64_t id, double time, bool reachedEnd) {
  // An entry that already has a stop time is left alone, so the first End decides how it ended.
  if (auto* p = Find(id); p && p->playing()) {
    p->stopTime = time;
    p->reachedEnd = reachedEnd;
  }
}

std::vector<PlayedClip> RecorderOutput::Playing() const {
  std::vector<PlayedClip> out;
  for (const auto& p : _played)
    if (p.playing()) out.push_back(p);
  return out;
}

std::vector<std::string> RecorderOutput::ClipNames() const {
  std::vector<std::string> out;
  for (const auto& p : _played) out.push_back(p.clip);
  return out;
}

int RecorderOutput::Count(std::string_view clipName) const {
  int n = 0;
  for (const auto& p : _played) n += p.clip == clipName;
  return n;
}

const PlayedClip* RecorderOutput::Last(std::string_view clipName) const {
  // An empty name matches any entry, which gives the latest start of all.
  for (auto it = _played.rbegin(); it != _played.rend(); ++it)
    if (clipName.empty() || it->clip == clipName) return &*it;
  return nullptr;
}

}  // namespace engine
