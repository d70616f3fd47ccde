#pragma once
// engine::anim::AnimatorController: the shared, authored part of an animation
// controller — named parameters with defaults and one state machine (layer 0).
// Build one with ControllerBuilder; many Animators may share it.
//
// Evaluation rules (Animator.cpp applies them once per frame):
// - any-state transitions are tried first, then those of the current state,
//   each list in authoring order; the first whose conditions all hold fires;
// - at most one transition fires per frame and cuts at once (no blending);
// - a transition consumes the triggers its conditions name;
// - exit time is a fraction of the source state's clip length and counts
//   loops (1.5 on a looping state is halfway through its second pass); a state
//   without a clip, or with a clip of length 0, has reached every exit time
//   once it was entered.
//
// Index: PARAMETERS, STATES AND TRANSITIONS, CONTROLLER, BUILDER.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine::anim {

/* PARAMETERS */

enum class ParameterType : std::int32_t { Float, Int, Bool, Trigger };

std::string_view ToString(ParameterType type);

// FNV-1a, 32 bits, read as a signed int. Fixed: identifiers computed from a
// name stay valid across runs and builds.
constexpr int StringToHash(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

struct AnimatorParameter {
  std::string name;
  ParameterType type = ParameterType::Trigger;
  int nameHash = 0;           // StringToHash(name)
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;   // bools only; triggers start clear
};

/* STATES AND TRANSITIONS */

struct AnimatorState {
  std::string name;
  ClipPtr clip;       // may be empty: the state holds no pose
  float speed = 1;    // playback rate, >= 0
  bool loop = false;  // wraps at the clip end instead of holding the last pose
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  int parameter = -1;  // index into parameters(); -1 never holds (a set-up fault)
  ConditionMode mode = ConditionMode::If;
  double threshold = 0;  // compared with int and float values
};

inline constexpr int kAnyState = -1;

struct AnimatorTransition {
  int from = kAnyState;  // state index, or kAnyState
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;  // fraction of the source clip
  bool canTransitionToSelf = false;  // any-state transitions only
};

/* CONTROLLER */

class AnimatorController {
 public:
  const std::vector<AnimatorParameter>& parameters() const { return _parameters; }
  const std::vector<AnimatorState>& states() const { return _states; }
  const std::vector<AnimatorTransition>& transitions() const { return _transitions; }
  int defaultState() const { return _defaultState; }  // -1 when there are no states

  int FindParameter(std::string_view name) const;  // index or -1
  int FindParameter(int nameHash) const;           // index or -1
  int FindState(std::string_view name) const;      // index or -1

 private:
  friend class ControllerBuilder;
  std::vector<AnimatorParameter> _parameters;
  std::vector<AnimatorState> _states;
  std::vector<AnimatorTransition> _transitions;
  int _defaultState = -1;
};

using ControllerPtr = std::shared_ptr<AnimatorController>;

/* BUILDER */

// Readable authoring for content code:
//   ControllerBuilder b;
//   b.Trigger("Show");
//   b.State("Hidden", hiddenClip).Default();
//   b.State("Shown", shownClip).Loop();
//   b.Transition("Hidden", "Shown").When("Show");
//   b.AnyState("Hidden").When("Hide");
//   auto controller = b.Build();
// Names resolve in Build, so states and parameters may be declared in any
// order. Faults (duplicate or unknown names) go to the error log there.
class ControllerBuilder {
 public:
  class StateRef {
   public:
    StateRef& Default();              // the state entered first (else the first state)
    StateRef& Speed(float speed);     // playback rate; negative reads as 0
    StateRef& Loop(bool loop = true);

   private:
    friend class ControllerBuilder;
    StateRef(ControllerBuilder& b, std::size_t i) : _b(&b), _i(i) {}
    ControllerBuilder* _b;
    std::size_t _i;
  };

  class TransitionRef {
   public:
    TransitionRef& When(std::string parameter);      // trigger set, or bool true
    TransitionRef& WhenNot(std::string parameter);   // bool false
    TransitionRef& Greater(std::string parameter, double value);  // int or float
    TransitionRef& Less(std::string parameter, double value);
    TransitionRef& Equals(std::string parameter, double value);
    TransitionRef& NotEqual(std::string parameter, double value);
    TransitionRef& ExitTime(float fraction);  // waits until the source reaches it
    TransitionRef& CanTransitionToSelf(bool can = true);

   private:
    friend class ControllerBuilder;
    TransitionRef(ControllerBuilder& b, std::size_t i) : _b(&b), _i(i) {}
    TransitionRef& Add(std::string parameter, ConditionMode mode, double value);
    ControllerBuilder* _b;
    std::size_t _i;
  };

  ControllerBuilder& Trigger(std::string name);
  ControllerBuilder& Bool(std::string name, bool value = false);
  ControllerBuilder& Int(std::string name, int value = 0);
  ControllerBuilder& Float(std::string name, float value = 0);

  StateRef State(std::string name, ClipPtr clip = nullptr);
  TransitionRef Transition(std::string from, std::string to);
  TransitionRef AnyState(std::string to);

  ControllerPtr Build() const;  // a new controller each call

 private:
  struct PendingCondition {
    std::string parameter;
    ConditionMode mode;
    double value;
  };
  struct PendingTransition {
    std::string from;  // empty with anyState
    bool anyState = false;
    std::string to;
    std::vector<PendingCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    bool canTransitionToSelf = false;
  };
  std::vector<AnimatorParameter> _parameters;
  std::vector<AnimatorState> _states;
  std::vector<PendingTransition> _transitions;
  int _default = -1;
};

}  // namespace engine::anim
