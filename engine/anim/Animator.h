#pragma once
// engine::anim::Animator: plays an AnimatorController on its scene object.
//
// - Evaluated once per frame in the runtime's animation stage (after
//   LateUpdate) on scaled time, only while active and enabled.
// - Enters the controller's default state when its object first becomes
//   active, applying that state's clip at time 0 at once.
// - Keeps its state, time and parameters while inactive and resumes there.
// - Setting a parameter does not move the state machine; the next evaluation
//   does. A trigger stays set until a transition consumes it or it is reset.
// - Unknown parameter or state names are ignored with a warning.
// - Clip events call a method registered by name on the nearest active
//   component that has it within the object's template instance: this object
//   and its descendants first (depth first), then each ancestor and its other
//   branches, up to the instance's root; none found is a warning. Each event fires once per crossing of its time, including
//   time 0 of an entered state, the end time and each loop wrap. When an
//   event or an active key switches the object off, playback stops at that
//   moment and resumes there, with the rest of that moment, once it is back.
//
// Index: CONTROLLER, PARAMETERS, STATE, LIFECYCLE.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

namespace engine::anim {

namespace detail {
class AnimationSystem;
}

class Animator : public Component {
 public:
  /* CONTROLLER */
  ControllerPtr controller;  // shared, authored; a new one restarts from its defaults

  /* PARAMETERS (by name, or by the identifier from StringToHash) */
  static int StringToHash(std::string_view name) { return anim::StringToHash(name); }
  const std::vector<AnimatorParameter>& parameters() const;  // name, type, id; empty without a controller

  void SetTrigger(std::string_view name);
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int id);
  bool GetTrigger(std::string_view name);  // pending
  void SetBool(std::string_view name, bool value);
  void SetBool(int id, bool value);
  bool GetBool(std::string_view name);
  bool GetBool(int id);
  void SetInteger(std::string_view name, int value);
  void SetInteger(int id, int value);
  int GetInteger(std::string_view name);
  int GetInteger(int id);
  void SetFloat(std::string_view name, float value);
  void SetFloat(int id, float value);
  float GetFloat(std::string_view name);
  float GetFloat(int id);

  /* STATE (layer 0) */
  // Enters a state at a normalized time, applying its pose at once; its events
  // from that time on fire at the next evaluation. Unknown name: a warning.
  void Play(std::string_view stateName, float normalizedTime = 0);
  std::string GetCurrentStateName() const;      // empty before a state was entered
  bool IsInState(std::string_view name) const;
  double normalizedTime() const;                // of the current state; counts loops
  bool hasEnteredState() const { return _state >= 0; }

 protected:
  /* LIFECYCLE */
  void Awake() override;
  void OnEnable() override;

 private:
  friend class detail::AnimationSystem;

  struct Value {
    float f = 0;
    int i = 0;
    bool b = false;
  };

  bool Bind();  // follows `controller`; false without one
  int Resolve(std::string_view name, ParameterType type);
  int Resolve(int id, ParameterType type);
  int Check(int index, const std::string& label, ParameterType type);
  void Enter(int state, double seconds);
  void ApplyPose(const AnimatorState& state, double seconds, bool withActive);
  void Evaluate(double deltaTime);
  // Active keys and events in (from, to], or [from, to]; false once evaluation must stop.
  bool Cross(const AnimatorState& state, double from, double to, bool includeFrom);
  int PickTransition() const;
  bool Holds(const AnimatorCondition& c) const;
  bool StillRunning(const std::shared_ptr<engine::detail::Life>& life, unsigned epoch) const;
  SceneObject* Part(const std::string& path);
  void Deliver(const AnimationEvent& e);
  void WarnOnce(const std::string& text);

  ControllerPtr _bound;  // the controller the values below belong to
  std::vector<Value> _values;
  int _state = -1;
  double _time = 0;             // seconds in the current state, loops counted
  bool _enterPending = false;   // the state's events at _time are still due
  int _doneAtTime = 0;          // of those, how many already ran before the object went off
  unsigned _epoch = 0;          // counts state entries, so a re-entry during an event is seen
  std::set<std::string> _warned;
};

}  // namespace engine::anim
