/*
 * Connects a component to its runtime, which does the real work for hooks, routines and delayed
 * calls. Methods registered by name live in the component's own map, while delayed calls sit in
 * one list shared by the whole runtime, so cancelling and querying filter that list by owner.
 * Nearly everything here reaches the runtime through the scene object, so the component must be
 * attached first.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace engine {

Runtime& Component::runtime() const { return *_object->_runtime; }

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  // The flag is already stored by now, so a change made on an inactive or unbuilt object is
  // remembered even though no hook runs.
  if (!_object->_built || !_object->activeInHierarchy() || _destroying || !IsAlive()) return;
  if (enabled) {
    // A component that was never woken has to be woken before it is enabled.
    if (!_awoken) runtime().WakeComponent(this);
    runtime().EnableComponent(this);
  } else {
    runtime().DisableComponent(this);
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return RoutineHandle(runtime().StartRoutineOn(this, std::move(routine)));
}

void Component::StopRoutine(RoutineHandle& handle) {
  handle.Stop();
  handle.Reset();
}

void Component::StopAllRoutines() { runtime().StopRoutinesOf(this); }

// The overloads share one map, so registering a name again replaces the earlier method even if its
// argument type differs.
void Component::RegisterMethod(std::string name, std::function<void()> fn) {
  _methods[std::move(name)] = std::move(fn);
}
void Component::RegisterMethod(std::string name, std::function<void(int)> fn) {
  _methods[std::move(name)] = std::move(fn);
}
void Component::RegisterMethod(std::string name, std::function<void(float)> fn) {
  _methods[std::move(name)] = std::move(fn);
}
void Component::RegisterMethod(std::string name, std::function<void(const std::string&)> fn) {
  _methods[std::move(name)] = std::move(fn);
}

bool Component::HasMethod(std::string_view name) const { return _methods.contains(name); }

bool Component::CallMethod(std::string_view name, const MethodArg& arg) {
  auto it = _methods.find(name);
  if (it == _methods.end()) return false;
  Method m = it->second;  // the method may re-register itself
  // The argument is matched by exact type, not converted: an int 3 sent to a float method arrives
  // as 0.0f, and a missing argument becomes zero or an empty string.
  std::visit(
      [&](auto& fn) {
        using F = std::decay_t<decltype(fn)>;
        if constexpr (std::is_same_v<F, std::function<void()>>) {
          fn();
        } else if constexpr (std::is_same_v<F, std::function<void(int)>>) {
          fn(std::holds_alternative<int>(arg) ? std::get<int>(arg) : 0);
        } else if constexpr (std::is_same_v<F, std::function<void(float)>>) {
          fn(std::holds_alternative<float>(arg) ? std::get<float>(arg) : 0.0f);
        } else {
          fn(std::holds_alternative<std::string>(arg) ? std::get<std::string>(arg) : std::string());
        }
      },
      m);
  return true;
}

void Component::Invoke(std::string_view method, float seconds) {
  if (!HasMethod(method)) {
    LogError("Invoke: method '" + std::string(method) + "' is not registered on " +
             _object->name());
    return;
  }
  auto& rt = runtime();
  // The weak reference lets the entry outlive this component without dangling. Negative delays
  // count as zero, so at time 10 a delay of -2 is due at 10; the rising order number tells apart
  // calls due at the same time.
  rt._delayed.push_back({Ref<Component>(this), std::string(method),
                         rt._time.time + std::max(0.0f, seconds), rt._delayedOrder++});
}

void Component::CancelInvoke() {
  // A destroyed target reads as null and so never equals this.
  std::erase_if(runtime()._delayed, [&](const Runtime::DelayedCall& d) { return d.target.get() == this; });
}

void Component::CancelInvoke(std::string_view method) {
  std::erase_if(runtime()._delayed, [&](const Runtime::DelayedCall& d) {
    return d.target.get() == this && d.method == method;
  });
}

bool Component::IsInvoking() const {
  auto& d = runtime()._delayed;
  return std::any_of(d.begin(), d.end(), [&](const Runtime::DelayedCall& c) { return c.target.get() == this; });
}

bool Component::IsInvoking(std::string_view method) const {
  auto& d = runtime()._delayed;
  return std::any_of(d.begin(), d.end(), [&](const Runtime::DelayedCall& c) {
    return c.target.get() == this && c.method == method;
  });
}

}  // namespace engine
