/*
 * Steps running tweens once per frame and writes eased values into scene objects or UI elements.
 * MoveLocalX and MoveAnchored capture the start value and wrap the write in a closure, Start puts
 * it into a shared TweenState, and the runtime's TweenRunner advances it in the Animation stage.
 * The handle and the runner share that state, and its playing flag is how a kill, a replacement or
 * an end is signalled; the runner removes stopped entries after each pass.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Runtime.h"
#include "engine/input/RuntimeService.h"
#include "engine/ui/RectTransform.h"

namespace engine::tween {

enum class Property { LocalX, AnchoredPosition };

namespace detail {

struct TweenState {
  Ref<Object> target;
  const Object* key = nullptr;  // identity for replacement, never dereferenced
  Property property = Property::LocalX;
  float duration = 0;
  double elapsed = 0;
  long long startFrame = 0;
  bool playing = true;
  std::function<void(float t)> apply;  // t in 0..1, not yet eased
  Event<> onComplete;
};

}  // namespace detail

namespace {

class TweenRunner {
 public:
  explicit TweenRunner(Runtime& runtime) : _runtime(runtime) {}

  void Add(const std::shared_ptr<detail::TweenState>& s) {
    // The older tween is only flagged, not erased. Add can be called from a callback while
    // RunStage is working, and that pass then skips the flagged one if it has not reached it yet.
    for (auto& other : _tweens)
      if (other->playing && other->key == s->key && other->property == s->property) other->playing = false;
    s->startFrame = _runtime.time().frameCount;
    _tweens.push_back(s);
  }

  void RunStage() {
    auto snapshot = _tweens;  // tweens started by a callback step from the next frame
    const Time& time = _runtime.time();
    for (auto& s : snapshot) {
      // Tested for each entry at its turn, because a callback earlier in this pass may have killed
      // or replaced it.
      if (!s->playing) continue;
      if (!s->target) {
        s->playing = false;
        continue;
      }
      if (s->startFrame == time.frameCount) continue;  // begun during this frame
      s->elapsed += time.deltaTime;
      // With a duration of 0.5 and 0.6 elapsed, t is capped at 1. The duration test also avoids a
      // division by zero.
      float t = s->duration > 0 ? float(std::min(1.0, s->elapsed / s->duration)) : 1.0f;
      Runtime::Guard("a tween", [&] { s->apply(t); });
      // The second test covers a tween that was stopped while its value was being applied; it must
      // not report completion.
      if (t >= 1 && s->playing) {
        // Cleared before the callbacks, so they see isPlaying() as false and may start a follow-up
        // on the same property.
        s->playing = false;
        s->onComplete.Invoke();
      }
    }
    std::erase_if(_tweens, [](auto& s) { return !s->playing; });
  }

  int count() const {
    // Stopped or orphaned tweens can stay in the list until the next pass, so its size would count
    // too many.
    return int(std::count_if(_tweens.begin(), _tweens.end(), [](auto& s) { return s->playing && s->target; }));
  }

 private:
  Runtime& _runtime;
  std::vector<std::shared_ptr<detail::TweenState>> _tweens;
};

TweenRunner& RunnerOf(Runtime& rt) { return engine::detail::ServiceOf<TweenRunner>(rt, Stage::Animation); }

float Between(float from, float to, float t, bool snapping) {
  // Returns the target itself at the end, free of rounding error. From 0 to 10 at t = 0.5 the
  // eased share is 0.75, giving 7.5, or 8 when snapping.
  float v = t >= 1 ? to : from + (to - from) * EaseOutQuad(t);
  return snapping ? std::round(v) : v;
}

TweenHandle Start(Runtime& rt, Object& target, Property property, float duration,
                  std::function<void(float)> apply) {
  auto s = std::make_shared<detail::TweenState>();
  s->target = &target;
  s->key = &target;
  s->property = property;
  s->duration = duration;
  s->apply = std::move(apply);
  RunnerOf(rt).Add(s);
  return TweenHandle(s);
}

}  // namespace

float EaseOutQuad(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return 1 - (1 - t) * (1 - t);
}

TweenHandle MoveLocalX(SceneObject& target, float to, float duration, bool snapping) {
  Ref<SceneObject> ref(&target);
  // Brings the transform and the layout into step first, so that the start value read next is
  // current.
  if (auto* r = ui::RectTransform::Of(target)) r->SyncTransform();
  float from = target.localPosition().x;
  Runtime& rt = Runtime::Current();
  return Start(rt, target, Property::LocalX, duration, [ref, from, to, snapping](float t) {
    SceneObject* o = ref.get();
    if (!o) return;
    auto* r = ui::RectTransform::Of(*o);
    if (r) r->SyncTransform();  // pick up a layout change before writing over it
    Vec3 p = o->localPosition();
    p.x = Between(from, to, t, snapping);
    o->SetLocalPosition(p);
    if (r) r->SyncTransform();  // and carry the move into the layout now
  });
}

TweenHandle MoveAnchored(ui::RectTransform& target, Vec2 to, float duration, bool snapping) {
  Ref<ui::RectTransform> ref(&target);
  // The start is fixed at the call, not at the first step, so changes made to the position in
  // between are overwritten.
  Vec2 from = target.anchoredPosition;
  return Start(target.runtime(), target, Property::AnchoredPosition, duration,
               [ref, from, to, snapping](float t) {
                 ui::RectTransform* r = ref.get();
                 if (!r) return;
                 r->anchoredPosition = {Between(from.x, to.x, t, snapping), Between(from.y, to.y, t, snapping)};
                 r->SyncTransform();
               });
}

int RunningTweens(Runtime& runtime) { return RunnerOf(runtime).count(); }

/* ---- handle ---- */

void TweenHandle::Kill() {
  // Only sets the shared flag, so copies of the handle see it too; the runner drops the state in
  // its next pass.
  if (_state) _state->playing = false;
}

bool TweenHandle::isPlaying() const { return _state && _state->playing && _state->target; }

TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
  // Listeners add up. One added after the tween has finished is not called, and an empty handle
  // ignores the call.
  if (_state) _state->onComplete.AddListener(std::move(fn));
  return *this;
}

}  // namespace engine::tween
