/*
 * Fills a clip's track lists and event list as it is authored. The track methods all pass through
 * AddTrack, which sorts the keys by time and leaves out a track without keys, so Track::Sample and
 * the Animator can read keys.front() unchecked. AddEvent inserts in time order instead, so both
 * lists are ready for playback after every call.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"

namespace engine::anim {
namespace {

template <typename T>
bool AddTrack(std::vector<Track<T>>& tracks, std::string path, TrackProperty property,
              std::vector<Key<T>> keys) {
  if (keys.empty()) {
    LogWarning("AnimationClip: a track on '" + path + "' has no keys and is left out");
    return false;
  }
  // Stable, so two keys at one time keep their authored order and form a jump: with keys at 0, 1
  // (A), 1 (B) and 2, Sample(1) gives B.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Key<T>& a, const Key<T>& b) { return a.time < b.time; });
  tracks.push_back({std::move(path), property, std::move(keys)});
  return true;
}

}  // namespace

// The test also turns a NaN length into 0, which keeps the range in AddEvent's clamp valid.
AnimationClip::AnimationClip(float length) : _length(length > 0 ? length : 0) {}

AnimationClip& AnimationClip::PositionTrack(std::string path, std::vector<Key<Vec3>> keys) {
  AddTrack(_vec3, std::move(path), TrackProperty::LocalPosition, std::move(keys));
  return *this;
}

AnimationClip& AnimationClip::ScaleTrack(std::string path, std::vector<Key<Vec3>> keys) {
  AddTrack(_vec3, std::move(path), TrackProperty::LocalScale, std::move(keys));
  return *this;
}

AnimationClip& AnimationClip::AnchoredPositionTrack(std::string path, std::vector<Key<Vec2>> keys) {
  AddTrack(_vec2, std::move(path), TrackProperty::AnchoredPosition, std::move(keys));
  return *this;
}

AnimationClip& AnimationClip::ColorTrack(std::string path, std::vector<Key<Color>> keys) {
  AddTrack(_color, std::move(path), TrackProperty::Color, std::move(keys));
  return *this;
}

AnimationClip& AnimationClip::ActiveTrack(std::string path, std::vector<Key<bool>> keys) {
  AddTrack(_active, std::move(path), TrackProperty::Active, std::move(keys));
  return *this;
}

AnimationClip& AnimationClip::AddEvent(float time, std::string method, MethodArg argument) {
  // A held clip is played only up to its length, so an event authored at 3 in a clip of 2 seconds
  // fires at 2.
  time = std::clamp(time, 0.0f, _length);
  AnimationEvent e{time, std::move(method), std::move(argument)};
  // after events of the same time, so authoring order breaks ties
  auto at = std::upper_bound(_events.begin(), _events.end(), time,
                             [](float t, const AnimationEvent& x) { return t < x.time; });
  _events.insert(at, std::move(e));
  return *this;
}

}  // namespace engine::anim
