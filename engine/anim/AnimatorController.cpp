/*
 * Collects parameters, states and transitions from chained authoring calls and compiles them into
 * an AnimatorController whose links are plain indices. Parameters and states get their index when
 * declared; transitions and their conditions keep names until Build, which looks them up and
 * checks that each test suits its parameter's type. An unknown state drops the transition, while a
 * bad condition stays with parameter -1. The refs write back into the builder's pending lists, so
 * chained calls must come before the Build that should include them.
 */
#include "engine/anim/AnimatorController.h"

#include <utility>

#include "engine/core/Log.h"

namespace engine::anim {

std::string_view ToString(ParameterType type) {
  switch (type) {
    case ParameterType::Float: return "Float";
    case ParameterType::Int: return "Int";
    case ParameterType::Bool: return "Bool";
    case ParameterType::Trigger: return "Trigger";
  }
  return "?";
}

/* ---- controller ---- */

int AnimatorController::FindParameter(std::string_view name) const {
  for (std::size_t i = 0; i < _parameters.size(); ++i)
    if (_parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindParameter(int nameHash) const {
  // AddParameter lets no two parameters share a hash, so the first match is the only one.
  for (std::size_t i = 0; i < _parameters.size(); ++i)
    if (_parameters[i].nameHash == nameHash) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindState(std::string_view name) const {
  for (std::size_t i = 0; i < _states.size(); ++i)
    if (_states[i].name == name) return static_cast<int>(i);
  return -1;
}

/* ---- builder: parameters ---- */

namespace {

void AddParameter(std::vector<AnimatorParameter>& list, AnimatorParameter p) {
  // The name is compared before the hash because equal names hash alike; a repeated declaration is
  // thus reported as a duplicate, not as a collision. A rejected parameter leaves the list and its
  // indices as they were.
  for (auto& q : list) {
    if (q.name == p.name) {
      LogError("ControllerBuilder: parameter '" + p.name + "' is declared twice; the first stays");
      return;
    }
    if (q.nameHash == p.nameHash) {
      // identifiers must name one parameter each
      LogError("ControllerBuilder: parameters '" + q.name + "' and '" + p.name +
               "' share an identifier; '" + p.name + "' is left out");
      return;
    }
  }
  list.push_back(std::move(p));
}

// Tells Build whether a test fits a parameter's type. A trigger can only be tested with If, a bool
// with If or IfNot; the four comparison modes need a number, so Equals on a bool is refused.
bool Accepts(ConditionMode mode, ParameterType type) {
  switch (mode) {
    case ConditionMode::If: return type == ParameterType::Trigger || type == ParameterType::Bool;
    case ConditionMode::IfNot: return type == ParameterType::Bool;
    default: return type == ParameterType::Int || type == ParameterType::Float;
  }
}

}  // namespace

ControllerBuilder& ControllerBuilder::Trigger(std::string name) {
  // Hashed first, since the next line moves name away.
  int id = StringToHash(name);
  AddParameter(_parameters, {std::move(name), ParameterType::Trigger, id});
  return *this;
}

ControllerBuilder& ControllerBuilder::Bool(std::string name, bool value) {
  AnimatorParameter p{std::move(name), ParameterType::Bool, 0};
  // Read from p.name, because name was moved into p above; the 0 there only holds the place until
  // now.
  p.nameHash = StringToHash(p.name);
  p.defaultBool = value;
  AddParameter(_parameters, std::move(p));
  return *this;
}

ControllerBuilder& ControllerBuilder::Int(std::string name, int value) {
  AnimatorParameter p{std::move(name), ParameterType::Int, 0};
  p.nameHash = StringToHash(p.name);
  p.defaultInt = value;
  AddParameter(_parameters, std::move(p));
  return *this;
}

ControllerBuilder& ControllerBuilder::Float(std::string name, float value) {
  AnimatorParameter p{std::move(name), ParameterType::Float, 0};
  p.nameHash = StringToHash(p.name);
  p.defaultFloat = value;
  AddParameter(_parameters, std::move(p));
  return *this;
}

/* ---- builder: states ---- */

ControllerBuilder::StateRef ControllerBuilder::State(std::string name, ClipPtr clip) {
  // A repeated name yields a ref to the existing state: its clip stays, yet chained calls such as
  // Speed or Loop still change it.
  for (std::size_t i = 0; i < _states.size(); ++i)
    if (_states[i].name == name) {
      LogError("ControllerBuilder: state '" + name + "' is declared twice; the first stays");
      return StateRef(*this, i);
    }
  _states.push_back({std::move(name), std::move(clip)});
  // The ref keeps the builder's address and an index, not a pointer to the element, so it stays
  // usable when later State calls make the vector grow. The builder itself must outlive it and
  // stay in place.
  return StateRef(*this, _states.size() - 1);
}

ControllerBuilder::StateRef& ControllerBuilder::StateRef::Default() {
  // The last call wins; without one, Build falls back to state 0.
  _b->_default = static_cast<int>(_i);
  return *this;
}

ControllerBuilder::StateRef& ControllerBuilder::StateRef::Speed(float speed) {
  _b->_states[_i].speed = speed > 0 ? speed : 0;
  return *this;
}

ControllerBuilder::StateRef& ControllerBuilder::StateRef::Loop(bool loop) {
  _b->_states[_i].loop = loop;
  return *this;
}

/* ---- builder: transitions ---- */

ControllerBuilder::TransitionRef ControllerBuilder::Transition(std::string from, std::string to) {
  PendingTransition t;
  t.from = std::move(from);
  t.to = std::move(to);
  _transitions.push_back(std::move(t));
  return TransitionRef(*this, _transitions.size() - 1);
}

ControllerBuilder::TransitionRef ControllerBuilder::AnyState(std::string to) {
  PendingTransition t;
  // from stays empty here; Build goes by this flag and looks up no source.
  t.anyState = true;
  t.to = std::move(to);
  _transitions.push_back(std::move(t));
  return TransitionRef(*this, _transitions.size() - 1);
}

ControllerBuilder::TransitionRef& ControllerBuilder::TransitionRef::Add(std::string parameter,
                                                                        ConditionMode mode,
                                                                        double value) {
  _b->_transitions[_i].conditions.push_back({std::move(parameter), mode, value});
  return *this;
}

ControllerBuilder::TransitionRef& ControllerBuilder::TransitionRef::When(std::string parameter) {
  // If and IfNot test no number, so the 0 is just a filler for the threshold.
  return Add(std::move(parameter), ConditionMode::If, 0);
}
ControllerBuilder::TransitionRef& ControllerBuilder::TransitionRef::WhenNot(std::string parameter) {
  return Add(std::move(parameter), ConditionMode::IfNot, 0);
}
ControllerBuilder::TransitionRef& ControllerBuilder::TransitionRef::Greater(std::string parameter,
                                                                            double value) {
  return Add(std::move(parameter), ConditionMode::Greater, value);
}
ControllerBuilder::TransitionRef& ControllerBuilder::TransitionRef::Less(std::string parameter,
                                                                         double value) {
  return Add(std::move(parameter), ConditionMode::Less, value);
}
ControllerBuilder::TransitionRef& ControllerBuilder::TransitionRef::Equals(std::string parameter,
                                                                           double value) {
  return Add(std::move(parameter), ConditionMode::Equals, value);
}
ControllerBuilder::TransitionRef& ControllerBuilder::TransitionRef::NotEqual(std::string parameter,
                                                                             double value) {
  return Add(std::move(parameter), ConditionMode::NotEqual, value);
}

ControllerBuilder::TransitionRef& ControllerBuilder::TransitionRef::ExitTime(float fraction) {
  auto& t = _b->_transitions[_i];
  t.hasExitTime = true;
  // Values below 0 and NaN become 0, but there is no upper limit: 1.5 is kept and means a point in
  // the second loop.
  t.exitTime = fraction > 0 ? fraction : 0;
  return *this;
}

ControllerBuilder::TransitionRef& ControllerBuilder::TransitionRef::CanTransitionToSelf(bool can) {
  _b->_transitions[_i].canTransitionToSelf = can;
  return *this;
}

/* ---- build ---- */

ControllerPtr ControllerBuilder::Build() const {
  auto c = std::make_shared<AnimatorController>();
  // Copies, so the builder stays unchanged and can build again. Their order is kept, which lets
  // indices like _default carry over.
  c->_parameters = _parameters;
  c->_states = _states;
  c->_defaultState = _default >= 0 ? _default : (_states.empty() ? -1 : 0);

  for (const auto& p : _transitions) {
    std::string label = (p.anyState ? std::string("any state") : "'" + p.from + "'") + " -> '" + p.to + "'";
    AnimatorTransition t;
    t.from = p.anyState ? kAnyState : c->FindState(p.from);
    t.to = c->FindState(p.to);
    // kAnyState is also -1, the same as a failed lookup, so the flag has to tell the two apart.
    if ((!p.anyState && t.from < 0) || t.to < 0) {
      LogError("ControllerBuilder: transition " + label + " names an unknown state and is left out");
      continue;
    }
    t.hasExitTime = p.hasExitTime;
    t.exitTime = p.exitTime;
    t.canTransitionToSelf = p.canTransitionToSelf;
    for (const auto& pc : p.conditions) {
      AnimatorCondition cond{c->FindParameter(pc.parameter), pc.mode, pc.value};
      if (cond.parameter < 0) {
        // kept as a condition that never holds, so the transition cannot fire unguarded
        LogError("ControllerBuilder: transition " + label + " tests unknown parameter '" +
                 pc.parameter + "'; it will never fire");
      } else if (!Accepts(pc.mode, c->_parameters[cond.parameter].type)) {
        LogError("ControllerBuilder: transition " + label + " tests " +
                 std::string(ToString(c->_parameters[cond.parameter].type)) + " parameter '" +
                 pc.parameter + "' in a way its type does not allow; it will never fire");
        // The same mark as for an unknown name. Dropping the condition instead would leave the
        // others, or none, to decide and let the transition fire too easily.
        cond.parameter = -1;
      }
      t.conditions.push_back(cond);
    }
    // Only a warning: such a transition is still added. One whose sole condition was marked -1
    // does not land here, as its list is not empty.
    if (t.conditions.empty() && !t.hasExitTime)
      LogWarning("ControllerBuilder: transition " + label +
                 " has neither conditions nor an exit time; it fires at once");
    c->_transitions.push_back(std::move(t));
  }
  return c;
}

}  // namespace engine::anim
