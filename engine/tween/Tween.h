#pragma once
// Tweens: move a scene object's local x or a UI element's anchored position
// to a value over a duration, eased out-quad, on scaled time.
//
// They step in the runtime's tweens-and-animation stage. A tween started
// during a frame takes its first step in the next frame's stage, so it never
// counts time from before it began; a duration of 0 or less lands on the end
// value at the first step. A tween dies with its target (no onComplete), and
// a new tween of the same property of the same target replaces the running
// one (the old one stops where it is, without onComplete). With snapping the
// values are rounded to whole pixels.
//
// Moving the local x of a UI element moves its layout too (see RectTransform).

#include <functional>
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"

namespace engine::ui {
class RectTransform;
}

namespace engine::tween {

namespace detail {
struct TweenState;
}

class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::shared_ptr<detail::TweenState> state) : _state(std::move(state)) {}

  void Kill();             // stop where it is; no onComplete
  bool isPlaying() const;  // not yet at its end, killed, replaced or orphaned
  // Called once when it reaches its end value (a throwing callback is logged).
  TweenHandle& OnComplete(std::function<void()> fn);

 private:
  std::shared_ptr<detail::TweenState> _state;
};

float EaseOutQuad(float t);  // 1 - (1 - t)^2 on 0..1

TweenHandle MoveLocalX(SceneObject& target, float to, float duration, bool snapping = false);
TweenHandle MoveAnchored(ui::RectTransform& target, Vec2 to, float duration, bool snapping = false);

int RunningTweens(Runtime& runtime);  // for tests and dumps

}  // namespace engine::tween
