#pragma once
// engine::Component: behaviour attached to a scene object, with the lifecycle
// hooks Awake, OnEnable, Start, Update, LateUpdate, OnDisable, OnDestroy.
// Hooks are called by the runtime only (see Runtime.h for the rules).

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Runtime;

// Argument of a method called by name (delayed calls, animation events).
using MethodArg = std::variant<std::monostate, int, float, std::string>;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  /* OWNER */
  SceneObject& object() const { return *_object; }  // the scene object it is on
  Runtime& runtime() const;                          // the runtime it lives in

  /* ENABLED */
  bool enabled() const { return _enabled; }
  void SetEnabled(bool enabled);        // OnEnable/OnDisable when the object is active
  bool isActiveAndEnabled() const { return _enabledState; }

  /* ROUTINES */
  RoutineHandle StartRoutine(Routine routine);  // runs to the first wait; owned by this component
  void StopRoutine(RoutineHandle& handle);      // same as handle.Stop(), then clears it
  void StopAllRoutines();                       // every routine this component owns

  /* METHODS BY NAME */
  void RegisterMethod(std::string name, std::function<void()> fn);  // callable by Invoke and events
  void RegisterMethod(std::string name, std::function<void(int)> fn);
  void RegisterMethod(std::string name, std::function<void(float)> fn);
  void RegisterMethod(std::string name, std::function<void(const std::string&)> fn);
  bool HasMethod(std::string_view name) const;
  bool CallMethod(std::string_view name, const MethodArg& arg = {});  // false when not registered

  /* DELAYED CALLS */
  void Invoke(std::string_view method, float seconds);  // call a registered method after a delay
  void CancelInvoke();                                  // drop every pending call of this component
  void CancelInvoke(std::string_view method);           // drop the pending calls of one method
  bool IsInvoking() const;                              // any call pending
  bool IsInvoking(std::string_view method) const;       // a call of this method pending

  /* HELPERS */
  template <typename T>
  T* GetComponent() const;  // first component of type T on the same object

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class SceneObject;
  friend class Runtime;
  using Method = std::variant<std::function<void()>, std::function<void(int)>,
                              std::function<void(float)>, std::function<void(const std::string&)>>;

  SceneObject* _object = nullptr;
  bool _enabled = true;
  bool _awoken = false;
  bool _enabledState = false;  // OnEnable ran and OnDisable has not
  bool _started = false;
  bool _destroying = false;    // Destroy was asked; no further hooks
  std::map<std::string, Method, std::less<>> _methods;
};

}  // namespace engine
