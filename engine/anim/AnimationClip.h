#pragma once
// engine::anim::AnimationClip: keyed tracks on parts of an object tree and
// events at set times. Shared, authored data; an Animator plays it.
//
// A track names its part by a path of child names relative to the animated
// object ("" is the object itself, "Balloon/Text" a descendant). Continuous
// tracks interpolate linearly between keys and hold the first and last key
// outside them; the active track is a step track that sets the flag when
// playback crosses a key.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::anim {

template <typename T>
struct Key {
  float time = 0;  // seconds from the clip start
  T value{};
};

enum class TrackProperty {
  LocalPosition,     // SceneObject local position (Vec3)
  LocalScale,        // SceneObject local scale (Vec3)
  AnchoredPosition,  // ui::RectTransform::anchoredPosition (Vec2)
  Color,             // ui::Graphic::color, else QuadRenderer::color
  Active,            // SceneObject::SetActive, stepped
};

template <typename T>
struct Track {
  std::string path;
  TrackProperty property;
  std::vector<Key<T>> keys;  // sorted by time

  T Sample(float time) const;  // linear between keys; keys must not be empty
};

struct AnimationEvent {
  float time = 0;       // seconds from the clip start, 0..length
  std::string method;   // registered method called on the animated tree
  MethodArg argument;   // none, int, float or string
};

class AnimationClip {
 public:
  explicit AnimationClip(float length = 1);  // seconds; negative reads as 0

  float length() const { return _length; }

  /* AUTHORING (keys in any order; each returns the clip for chaining) */
  AnimationClip& PositionTrack(std::string path, std::vector<Key<Vec3>> keys);
  AnimationClip& ScaleTrack(std::string path, std::vector<Key<Vec3>> keys);
  AnimationClip& AnchoredPositionTrack(std::string path, std::vector<Key<Vec2>> keys);
  AnimationClip& ColorTrack(std::string path, std::vector<Key<Color>> keys);
  AnimationClip& ActiveTrack(std::string path, std::vector<Key<bool>> keys);
  AnimationClip& AddEvent(float time, std::string method, MethodArg argument = {});

  /* READING */
  const std::vector<Track<Vec3>>& vec3Tracks() const { return _vec3; }   // position and scale
  const std::vector<Track<Vec2>>& vec2Tracks() const { return _vec2; }   // anchored position
  const std::vector<Track<Color>>& colorTracks() const { return _color; }
  const std::vector<Track<bool>>& activeTracks() const { return _active; }
  const std::vector<AnimationEvent>& events() const { return _events; }  // sorted by time

 private:
  float _length;
  std::vector<Track<Vec3>> _vec3;
  std::vector<Track<Vec2>> _vec2;
  std::vector<Track<Color>> _color;
  std::vector<Track<bool>> _active;
  std::vector<AnimationEvent> _events;
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

/* ---- templates ---- */

namespace detail {
template <typename T>
T Interpolate(const T& a, const T& b, float t) {
  return Lerp(a, b, t);
}
template <>
inline bool Interpolate(const bool& a, const bool&, float) {
  return a;  // stepped
}
}  // namespace detail

template <typename T>
T Track<T>::Sample(float time) const {
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const auto& b = keys[i];
    if (time < b.time) {
      const auto& a = keys[i - 1];
      float span = b.time - a.time;
      return detail::Interpolate(a.value, b.value, span > 0 ? (time - a.time) / span : 1.0f);
    }
  }
  return keys.back().value;
}

}  // namespace engine::anim
