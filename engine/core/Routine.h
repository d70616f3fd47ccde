#pragma once
// Frame routines: C++20 coroutines returning engine::Routine, started on a
// component (Component::StartRoutine), which owns them. Starting runs the body
// up to its first wait. Waits:
//   co_await NextFrame{};            resume in the next frame
//   co_await WaitSeconds{d};         scaled time
//   co_await WaitRealSeconds{d};     unscaled time
//   co_await WaitUntil{pred};        checked in each routine stage
//   co_await WaitEndOfFrame{};       end-of-frame stage
//   co_await OtherRoutine();         start it on the same owner and wait for it
//   co_await handle;                 wait for a routine started elsewhere
//   co_await asyncOperation;         a scene load; throws its error, if any

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace engine {

class Component;
class Routine;

// An asynchronous operation (a scene load): progress 0..1, done, error.
struct AsyncOperation {
  float progress = 0.0f;
  bool isDone = false;
  std::string error;  // empty on success
  bool failed() const { return isDone && !error.empty(); }
};
using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

struct NextFrame {};
struct WaitSeconds {
  double seconds;
};
struct WaitRealSeconds {
  double seconds;
};
struct WaitUntil {
  std::function<bool()> condition;
};
struct WaitEndOfFrame {};

namespace detail {

struct RoutineState;

struct WaitNone {};
struct WaitFrame {
  long long afterFrame;
};
struct WaitTime {
  double until;
  bool real;
};
struct WaitCond {
  std::function<bool()> condition;
};
struct WaitEnd {};
struct WaitOther {
  std::shared_ptr<RoutineState> other;
};
struct WaitOp {
  AsyncOperationPtr op;
};
using Wait = std::variant<WaitNone, WaitFrame, WaitTime, WaitCond, WaitEnd, WaitOther, WaitOp>;

struct RoutineState {
  std::coroutine_handle<> handle;
  Component* owner = nullptr;  // valid while !finished: routines end before their owner goes
  Wait wait;
  bool running = false;   // inside a resume right now
  bool stopped = false;   // asked to stop; freed at its next suspension
  bool finished = false;  // returned, threw or was stopped and freed
  std::exception_ptr error;
  ~RoutineState();
  void Free();  // destroys the coroutine frame
};

}  // namespace detail

// Handle of a started routine: stop it, ask whether it still runs, await it.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<detail::RoutineState> s) : _state(std::move(s)) {}
  void Stop();                  // ends the routine; it never resumes
  bool IsRunning() const;       // started and not finished or stopped
  explicit operator bool() const { return IsRunning(); }
  void Reset() { _state.reset(); }
  std::shared_ptr<detail::RoutineState> state() const { return _state.lock(); }

 private:
  std::weak_ptr<detail::RoutineState> _state;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct WaitAwaiter {
    detail::Wait wait;
    bool ready = false;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(Handle h) noexcept;
    void await_resume() const {}
  };

  struct OpAwaiter {
    AsyncOperationPtr op;
    bool await_ready() const noexcept { return !op || op->isDone; }
    void await_suspend(Handle h) noexcept;
    void await_resume() const;  // throws the operation's error
  };

  struct promise_type {
    std::shared_ptr<detail::RoutineState> state;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;

    WaitAwaiter await_transform(NextFrame);
    WaitAwaiter await_transform(WaitSeconds w);
    WaitAwaiter await_transform(WaitRealSeconds w);
    WaitAwaiter await_transform(WaitUntil w);
    WaitAwaiter await_transform(WaitEndOfFrame);
    WaitAwaiter await_transform(Routine&& child);
    WaitAwaiter await_transform(const RoutineHandle& other);
    OpAwaiter await_transform(const AsyncOperationPtr& op) { return OpAwaiter{op}; }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : _h(o._h) { o._h = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  Handle Release() {  // hands the frame to the runtime
    auto h = _h;
    _h = {};
    return h;
  }
  explicit operator bool() const { return static_cast<bool>(_h); }

 private:
  explicit Routine(Handle h) : _h(h) {}
  Handle _h;
};

}  // namespace engine
