#pragma once
// One instance of an engine service per runtime, made on first use.
//
// The runtime owns the instance through the stage hook that drives it: when
// the runtime goes, its hooks go, and so does the service. Nothing outlives
// its runtime, and a new runtime built at the same address starts afresh.
// The service's destructor must not touch the runtime (it is being torn
// down). Main thread only.

#include <memory>
#include <unordered_map>

#include "engine/core/Runtime.h"

namespace engine::detail {

// T needs a constructor T(Runtime&) and a void RunStage(), both reachable
// from here (befriend this function).
template <typename T>
T& ServiceOf(Runtime& rt, Stage stage) {
  // Leaked on purpose: a runtime destroyed during static destruction still finds it.
  static auto* instances = new std::unordered_map<const Runtime*, T*>();
  if (auto it = instances->find(&rt); it != instances->end()) return *it->second;
  const Runtime* key = &rt;
  std::shared_ptr<T> owner(new T(rt), [key](T* p) {
    instances->erase(key);
    delete p;
  });
  T& ref = *owner;
  (*instances)[key] = &ref;
  rt.AddStageHook(stage, [owner] { owner->RunStage(); });
  return ref;
}

}  // namespace engine::detail
