#pragma once
// An asynchronous database request. The work runs on a worker thread; its
// outcome is published once, and continuations run on the main thread in the
// runtime's jobs stage, whether or not whoever asked still exists (they reach
// scene objects only through Refs).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Runtime.h"

namespace platform::clouddb {

enum class TaskStatus { Running, Succeeded, Faulted, Cancelled };

const char* ToString(TaskStatus status);

template <typename T>
class Task {
 public:
  using Continuation = std::function<void(const Task<T>&)>;

  Task() : _state(std::make_shared<State>()) {}

  TaskStatus status() const { return _state->status.load(std::memory_order_acquire); }
  bool IsCompleted() const { return status() != TaskStatus::Running; }
  bool IsCompletedSuccessfully() const { return status() == TaskStatus::Succeeded; }
  bool IsFaulted() const { return status() == TaskStatus::Faulted; }
  bool IsCanceled() const { return status() == TaskStatus::Cancelled; }
  // Set once finished; read on the main thread from a continuation.
  const std::string& error() const { return _state->error; }
  const T& Result() const { return *_state->result; }  // only after success

  // Runs fn on the main thread once the task finished (in a later frame if it
  // already has). Call on the main thread.
  void ContinueWithOnMainThread(Continuation fn) const {
    engine::Runtime& rt = engine::Runtime::Current();
    std::lock_guard lock(_state->mutex);
    if (IsCompleted()) {
      rt.PostToMainThread([self = *this, fn = std::move(fn)] { fn(self); });
    } else {
      _state->continuations.push_back({&rt, std::move(fn)});
    }
  }

  // For the client: publish the outcome (any thread, once).
  void Succeed(T result) const {
    _state->result = std::move(result);
    Finish(TaskStatus::Succeeded);
  }
  void Fail(std::string error, bool cancelled = false) const {
    _state->error = std::move(error);
    Finish(cancelled ? TaskStatus::Cancelled : TaskStatus::Faulted);
  }

 private:
  struct Pending {
    engine::Runtime* runtime;
    Continuation fn;
  };
  struct State {
    std::atomic<TaskStatus> status{TaskStatus::Running};
    std::optional<T> result;
    std::string error;
    std::mutex mutex;
    std::vector<Pending> continuations;
  };

  void Finish(TaskStatus status) const {
    std::vector<Pending> pending;
    {
      std::lock_guard lock(_state->mutex);
      _state->status.store(status, std::memory_order_release);  // the result and error are published before this
      pending.swap(_state->continuations);
    }
    for (auto& p : pending) p.runtime->PostToMainThread([self = *this, fn = std::move(p.fn)] { fn(self); });
  }

  std::shared_ptr<State> _state;
};

struct Unit {};  // the result of a write

}  // namespace platform::clouddb
