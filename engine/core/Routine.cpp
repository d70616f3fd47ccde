/*
 * Connects coroutines to the runtime's scheduler. Each co_await becomes a wait record, which the
 * awaiter stores in the shared state as the coroutine suspends; the runtime later reads it to
 * decide when to resume. Until a Routine is released to the runtime it owns its frame, afterwards
 * the shared state does.
 */
#include "engine/core/Routine.h"

#include "engine/core/Runtime.h"

namespace engine {

namespace detail {

RoutineState::~RoutineState() { Free(); }

// The promise in the frame holds a reference to this state, so destroying the frame breaks that
// cycle. Callers keep their own reference, because finished is written after the destroy. The
// handle is cleared first so that a nested call finds nothing to destroy.
void RoutineState::Free() {
  if (handle) {
    auto h = handle;
    handle = {};
    h.destroy();
  }
  finished = true;
}

}  // namespace detail

void RoutineHandle::Stop() {
  if (auto s = _state.lock()) Runtime::Current().StopRoutine(s);
}

bool RoutineHandle::IsRunning() const {
  auto s = _state.lock();
  return s && !s->finished && !s->stopped;
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (_h) _h.destroy();
    _h = o._h;
    o._h = {};
  }
  return *this;
}

Routine::~Routine() {
  if (_h) _h.destroy();
}

void Routine::promise_type::unhandled_exception() noexcept {
  if (state) state->error = std::current_exception();
}

void Routine::WaitAwaiter::await_suspend(Handle h) noexcept { h.promise().state->wait = std::move(wait); }

void Routine::OpAwaiter::await_suspend(Handle h) noexcept { h.promise().state->wait = detail::WaitOp{op}; }

void Routine::OpAwaiter::await_resume() const {
  if (op && !op->error.empty()) throw std::runtime_error(op->error);
}

using WaitAwaiter = Routine::WaitAwaiter;

WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
  return {detail::WaitFrame{Runtime::Current().time().frameCount}};
}

WaitAwaiter Routine::promise_type::await_transform(WaitSeconds w) {
  return {detail::WaitTime{Runtime::Current().time().time + w.seconds, false}};
}

WaitAwaiter Routine::promise_type::await_transform(WaitRealSeconds w) {
  return {detail::WaitTime{Runtime::Current().time().unscaledTime + w.seconds, true}};
}

WaitAwaiter Routine::promise_type::await_transform(WaitUntil w) {
  return {detail::WaitCond{std::move(w.condition)}};
}

WaitAwaiter Routine::promise_type::await_transform(WaitEndOfFrame) { return {detail::WaitEnd{}}; }

WaitAwaiter Routine::promise_type::await_transform(Routine&& child) {
  auto s = Runtime::Current().StartRoutineOn(state->owner, std::move(child));
  // A child that ended before its first wait lets the parent go on without suspending.
  if (!s || s->finished) return {detail::WaitNone{}, true};
  return {detail::WaitOther{s}};
}

WaitAwaiter Routine::promise_type::await_transform(const RoutineHandle& other) {
  auto s = other.state();
  if (!s || s->finished || s->stopped) return {detail::WaitNone{}, true};
  return {detail::WaitOther{s}};
}

}  // namespace engine
