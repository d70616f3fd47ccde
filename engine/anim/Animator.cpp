/*
 * Runs the state machine of each animator once a frame and writes the result to the object tree.
 * AnimationSystem calls Evaluate, which follows the current controller, advances the state's time,
 * applies the pose, fires the active keys and events just passed, and then takes at most one
 * transition. Events and SetActive run outside code that may destroy the animator, switch it off,
 * call Play or swap the controller. After such calls the code therefore checks StillRunning, which
 * relies on _epoch changing with every state entry and every rebinding.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/QuadRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

// Index: the animation system (one per runtime), parameters, state,
// evaluation, clip application.

namespace engine::anim {

/* ---- the animation system ---- */

namespace detail {

// Evaluates every animator of one runtime in its animation stage. The stage
// hook owns the system, so it goes when the runtime goes; animators reach it
// only through the registry below and hold nothing of it.
class AnimationSystem {
 public:
  explicit AnimationSystem(Runtime& rt) : _runtime(&rt) {}

  static AnimationSystem& For(Runtime& rt) {
    auto& reg = Registry();
    std::erase_if(reg, [](const Entry& e) { return e.system.expired(); });
    // The lock yields a system because expired entries were erased just above.
    for (auto& e : reg)
      if (e.runtime == &rt) return *e.system.lock();
    auto system = std::make_shared<AnimationSystem>(rt);
    // a runtime at a reused address finds its predecessor's entry expired
    reg.push_back({&rt, system});
    // The captured shared_ptr keeps the system alive after this function returns; the registry
    // holds only a weak one, so it does not prolong that life.
    rt.AddStageHook(Stage::Animation, [system] { system->Tick(); });
    return *system;
  }

  // Duplicates are not filtered: an animator added twice would advance twice a frame. Awake adds
  // it once.
  void Add(Animator* a) { _animators.emplace_back(a); }

 private:
  struct Entry {
    // Only compared as an address, so it may dangle until the entry is erased.
    Runtime* runtime;
    std::weak_ptr<AnimationSystem> system;
  };
  static std::vector<Entry>& Registry() {
    static std::vector<Entry> registry;  // main thread only
    return registry;
  }

  void Tick() {
    double dt = _runtime->time().deltaTime;
    // animators woken by an event during this pass wait for the next frame
    auto pass = _animators;
    // Looping over the copy also keeps the iteration valid when an Add during the pass makes
    // _animators reallocate. Each reference is tested at its turn, so an animator destroyed or
    // disabled by an earlier one is skipped.
    for (auto& ref : pass) {
      Animator* a = ref.get();
      if (!a || !a->isActiveAndEnabled()) continue;
      Runtime::Guard("animation of " + a->object().name(), [&] { a->Evaluate(dt); });
    }
    std::erase_if(_animators, [](const Ref<Animator>& r) { return !r; });
  }

  Runtime* _runtime;  // the runtime owns this system through its stage hook
  std::vector<Ref<Animator>> _animators;
};

}  // namespace detail

namespace {

const std::vector<AnimatorParameter>& NoParameters() {
  // Static because parameters() hands out a reference that must outlive the call.
  static const std::vector<AnimatorParameter> none;
  return none;
}

double ClipLength(const AnimatorState& s) { return s.clip ? s.clip->length() : 0.0; }

// Sums of frame times drift by a few ulps; a state that should sit exactly on
// its clip end (or a loop boundary) is moved onto it.
double SnapToBoundary(double t, double length) {
  if (length <= 0) return t;
  // With length 0.5, a time of 1.4999999999 gives k = 3 and is moved to 1.5, so an event at the
  // clip end fires in this frame and not the next.
  double k = std::round(t / length);
  return std::abs(t - k * length) < 1e-9 ? k * length : t;
}

}  // namespace

/* ---- lifecycle ---- */

void Animator::Awake() { detail::AnimationSystem::For(runtime()).Add(this); }

// An animator that already has a state resumes it. After a controller swap Bind has put _state
// back to -1, so the new default state is entered here.
void Animator::OnEnable() {
  if (Bind() && _state < 0 && _bound->defaultState() >= 0) Enter(_bound->defaultState(), 0);
}

// Assigning `controller` takes effect only when this next runs. A change drops state, time, values
// and past warnings, and raises _epoch so that an evaluation under way stops. _values is rebuilt
// in the order of the controller's parameters, so one index serves both.
bool Animator::Bind() {
  if (controller != _bound) {
    _bound = controller;
    _values.clear();
    _state = -1;
    _time = 0;
    _enterPending = false;
    _doneAtTime = 0;
    _warned.clear();
    ++_epoch;
    if (_bound)
      for (const auto& p : _bound->parameters()) _values.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
  }
  return _bound != nullptr;
}

/* ---- parameters ---- */

const std::vector<AnimatorParameter>& Animator::parameters() const {
  return controller ? controller->parameters() : NoParameters();
}

// Common end of both Resolve forms: -1 tells the callers to ignore a write or return a zero value.
// A non-negative index implies a bound controller. Bool and Trigger share the field `b` but are
// still told apart here, so SetBool on a trigger only warns.
int Animator::Check(int index, const std::string& label, ParameterType type) {
  if (index < 0) {
    LogWarning("Animator on '" + object().name() + "': parameter " + label + " does not exist");
    return -1;
  }
  ParameterType actual = _bound->parameters()[index].type;
  if (actual != type) {
    LogWarning("Animator on '" + object().name() + "': parameter " + label + " is of type " +
               std::string(ToString(actual)) + ", not " + std::string(ToString(type)));
    return -1;
  }
  return index;
}

int Animator::Resolve(std::string_view name, ParameterType type) {
  std::string label = "'" + std::string(name) + "'";
  return Check(Bind() ? _bound->FindParameter(name) : -1, label, type);
}

int Animator::Resolve(int id, ParameterType type) {
  std::string label = "with id " + std::to_string(id);
  return Check(Bind() ? _bound->FindParameter(id) : -1, label, type);
}

void Animator::SetTrigger(std::string_view name) {
  // A trigger is a plain flag: setting it twice before a transition consumes it counts once.
  if (int i = Resolve(name, ParameterType::Trigger); i >= 0) _values[i].b = true;
}
void Animator::SetTrigger(int id) {
  if (int i = Resolve(id, ParameterType::Trigger); i >= 0) _values[i].b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (int i = Resolve(name, ParameterType::Trigger); i >= 0) _values[i].b = false;
}
void Animator::ResetTrigger(int id) {
  if (int i = Resolve(id, ParameterType::Trigger); i >= 0) _values[i].b = false;
}
// The getters are not const because Resolve may first bind a swapped controller, which puts all
// values back to their defaults.
bool Animator::GetTrigger(std::string_view name) {
  int i = Resolve(name, ParameterType::Trigger);
  return i >= 0 && _values[i].b;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (int i = Resolve(name, ParameterType::Bool); i >= 0) _values[i].b = value;
}
void Animator::SetBool(int id, bool value) {
  if (int i = Resolve(id, ParameterType::Bool); i >= 0) _values[i].b = value;
}
bool Animator::GetBool(std::string_view name) {
  int i = Resolve(name, ParameterType::Bool);
  return i >= 0 && _values[i].b;
}
bool Animator::GetBool(int id) {
  int i = Resolve(id, ParameterType::Bool);
  return i >= 0 && _values[i].b;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (int i = Resolve(name, ParameterType::Int); i >= 0) _values[i].i = value;
}
void Animator::SetInteger(int id, int value) {
  if (int i = Resolve(id, ParameterType::Int); i >= 0) _values[i].i = value;
}
int Animator::GetInteger(std::string_view name) {
  int i = Resolve(name, ParameterType::Int);
  return i >= 0 ? _values[i].i : 0;
}
int Animator::GetInteger(int id) {
  int i = Resolve(id, ParameterType::Int);
  return i >= 0 ? _values[i].i : 0;
}

void Animator::SetFloat(std::string_view name, float value) {
  if (int i = Resolve(name, ParameterType::Float); i >= 0) _values[i].f = value;
}
void Animator::SetFloat(int id, float value) {
  if (int i = Resolve(id, ParameterType::Float); i >= 0) _values[i].f = value;
}
float Animator::GetFloat(std::string_view name) {
  int i = Resolve(name, ParameterType::Float);
  return i >= 0 ? _values[i].f : 0.0f;
}
float Animator::GetFloat(int id) {
  int i = Resolve(id, ParameterType::Float);
  return i >= 0 ? _values[i].f : 0.0f;
}

/* ---- state ---- */

void Animator::Play(std::string_view stateName, float normalizedTime) {
  int s = Bind() ? _bound->FindState(stateName) : -1;
  if (s < 0) {
    LogWarning("Animator on '" + object().name() + "': state '" + std::string(stateName) +
               "' does not exist");
    return;
  }
  // Values above 1 count passes: 1.5 in a clip of 2 seconds enters at 3 seconds. A state without a
  // clip enters at 0. Naming the current state restarts it.
  Enter(s, std::max(0.0f, normalizedTime) * ClipLength(_bound->states()[s]));
}

std::string Animator::GetCurrentStateName() const {
  // Between a swap of `controller` and the next Bind, the old state no longer counts and the name
  // is empty.
  if (!_bound || _bound != controller || _state < 0) return {};
  return _bound->states()[_state].name;
}

bool Animator::IsInState(std::string_view name) const {
  return _state >= 0 && _bound == controller && _bound->states()[_state].name == name;
}

double Animator::normalizedTime() const {
  if (_state < 0 || !_bound) return 0;
  double length = ClipLength(_bound->states()[_state]);
  // 3 seconds into a looping clip of 2 seconds gives 1.5. A state without length reads as
  // finished.
  return length > 0 ? _time / length : 1.0;
}

// Fires no events itself: _enterPending makes the next Cross include the entry time. All fields
// are set before the pose is applied, because SetActive in there can run code that reads or
// changes the state.
void Animator::Enter(int state, double seconds) {
  _state = state;
  _time = seconds;
  _enterPending = true;
  _doneAtTime = 0;
  ++_epoch;
  auto keep = _bound;  // SetActive below may run hooks that swap the controller
  // Active tracks are applied too, since their keys before the entry time will not be crossed.
  ApplyPose(keep->states()[state], seconds, true);
}

/* ---- evaluation ---- */

bool Animator::StillRunning(const std::shared_ptr<engine::detail::Life>& life, unsigned epoch) const {
  // `life` has to be tested first: once the animator is destroyed, none of the members after it
  // may be read.
  return life->alive && isActiveAndEnabled() && _epoch == epoch && controller == _bound;
}

void Animator::Evaluate(double deltaTime) {
  if (!Bind()) return;
  auto ctrl = _bound;   // stays valid whatever an event does to `controller`
  auto life = this->life();
  if (_state < 0) {
    if (ctrl->defaultState() < 0) return;
    Enter(ctrl->defaultState(), 0);
  }
  // Taken after the default state's Enter, which raises _epoch itself.
  unsigned epoch = _epoch;
  if (!StillRunning(life, epoch)) return;

  const AnimatorState& state = ctrl->states()[_state];
  double length = ClipLength(state);
  double from = _time;
  // Time does not run backwards: with a negative speed, or a snap to just below `from`, it stands
  // still.
  double to = std::max(from, SnapToBoundary(from + deltaTime * state.speed, length));
  bool includeFrom = _enterPending;
  // Stored before Cross, so that event handlers see the new time and Cross can overwrite both
  // fields when it has to stop midway.
  _time = to;
  _enterPending = false;
  // The pose comes before the events, so handlers find the parts where this frame puts them.
  // Active tracks are left to Cross, which sets them in time order with the events.
  ApplyPose(state, to, false);
  if (!Cross(state, from, to, includeFrom)) return;

  int t = PickTransition();
  if (t < 0) return;
  const AnimatorTransition& tr = ctrl->transitions()[t];
  // Only the triggers this transition names are consumed; others stay pending. The indices are
  // valid because Holds refuses a negative one.
  for (const auto& c : tr.conditions)
    if (ctrl->parameters()[c.parameter].type == ParameterType::Trigger) _values[c.parameter].b = false;
  // The new state starts at 0; what the frame ran past the old clip's end is not carried over.
  Enter(tr.to, 0);
  epoch = _epoch;
  // If entering switched the object off, _enterPending is still set and the events at time 0 wait
  // for its return.
  if (!StillRunning(life, epoch)) return;
  _enterPending = false;
  // The window [0, 0] fires the new state's keys and events at time 0 in this same frame.
  Cross(ctrl->states()[tr.to], 0, 0, true);
}

int Animator::PickTransition() const {
  const auto& all = _bound->transitions();
  double length = ClipLength(_bound->states()[_state]);
  auto ready = [&](const AnimatorTransition& t) {
    // _time counts loops, so an exit time once reached stays reached: 0.9 in a clip of 2 seconds
    // is met from 1.8 seconds on, in later passes too. A state without length ignores exit times.
    // No conditions at all counts as ready.
    if (t.hasExitTime && length > 0 && _time / length < t.exitTime - 1e-9) return false;
    return std::all_of(t.conditions.begin(), t.conditions.end(),
                       [&](const AnimatorCondition& c) { return Holds(c); });
  };
  // Transitions from any state go before the current state's own; within each group the first
  // ready one in authored order wins.
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& t = all[i];
    if (t.from == kAnyState && (t.to != _state || t.canTransitionToSelf) && ready(t))
      return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].from == _state && ready(all[i])) return static_cast<int>(i);
  return -1;
}

bool Animator::Holds(const AnimatorCondition& c) const {
  // One unresolved parameter keeps its whole transition from firing.
  if (c.parameter < 0) return false;
  const Value& v = _values[c.parameter];
  double x = _bound->parameters()[c.parameter].type == ParameterType::Int ? v.i : v.f;
  switch (c.mode) {
    case ConditionMode::If: return v.b;
    case ConditionMode::IfNot: return !v.b;
    case ConditionMode::Greater: return x > c.threshold;
    case ConditionMode::Less: return x < c.threshold;
    case ConditionMode::Equals: return x == c.threshold;
    case ConditionMode::NotEqual: return x != c.threshold;
  }
  return false;
}

bool Animator::Cross(const AnimatorState& state, double from, double to, bool includeFrom) {
  if (!state.clip) return true;
  const AnimationClip& clip = *state.clip;
  double length = clip.length();

  struct Crossing {
    double at;
    const Track<bool>* track;  // an active key, or
    const Key<bool>* key;
    const AnimationEvent* event;  // an event
  };
  std::vector<Crossing> due;
  auto inWindow = [&](double at) { return (includeFrom ? at >= from : at > from) && at <= to; };
  auto collect = [&](double base, double limit) {
    // Keys go in before events, so at equal times a part is switched before the event is called.
    // Keys past the clip end are dropped, or in a loop they would fire during the next pass.
    for (const auto& tr : clip.activeTracks())
      for (const auto& k : tr.keys)
        if (k.time <= limit && inWindow(base + k.time)) due.push_back({base + k.time, &tr, &k, nullptr});
    for (const auto& e : clip.events())
      if (inWindow(base + e.time)) due.push_back({base + e.time, nullptr, nullptr, &e});
  };
  // In a held clip of 2 seconds, a step from 1.9 to 2.1 covers (1.9, 2]. The next step is (2, 2],
  // which is empty, so the end event fires once.
  if (!state.loop || length <= 0) {
    // a held clip: nothing past its end
    from = std::min(from, length);
    to = std::min(to, length);
    collect(0, length);
  } else {
    // With length 1 and a step from 1.9 to 2.1, passes 0 to 2 are collected. The end event of pass
    // 1 and the start event of pass 2 both fall at 2.0 and both fire.
    auto first = static_cast<long long>(std::floor(from / length)) - 1;  // one early: rounding at the boundary
    auto last = static_cast<long long>(std::floor(to / length));
    first = std::max(first, last - 1000);  // a stalled frame does not replay thousands of passes
    for (long long k = std::max(first, 0LL); k <= last; ++k) collect(static_cast<double>(k) * length, length);
  }
  // Stable, so at equal times the earlier pass comes first, then keys, then events. The skip count
  // below depends on a resumed call rebuilding this same order.
  std::stable_sort(due.begin(), due.end(), [](const Crossing& a, const Crossing& b) { return a.at < b.at; });

  // crossings at `from` that ran before the object went off last time
  int skip = includeFrom ? _doneAtTime : 0;
  _doneAtTime = 0;
  auto life = this->life();
  unsigned epoch = _epoch;
  for (std::size_t i = 0; i < due.size(); ++i) {
    const auto& c = due[i];
    if (skip > 0 && c.at == from) {
      --skip;
      continue;
    }
    if (c.event) {
      Deliver(*c.event);
    } else if (SceneObject* part = Part(c.track->path)) {
      part->SetActive(c.key->value);
    }
    if (StillRunning(life, epoch)) continue;
    // After Play or a controller swap, _time belongs to another state and must not be overwritten.
    // Otherwise the count includes the crossing just run: if the second of three events at 1.0
    // switches the object off, _doneAtTime is 2 and only the third fires on return.
    if (life->alive && _epoch == epoch && controller == _bound) {
      // switched off (or disabled) mid-frame: resume from this crossing when back
      _time = c.at;
      _enterPending = true;
      _doneAtTime = 0;
      for (std::size_t j = 0; j <= i; ++j)
        if (due[j].at == c.at) ++_doneAtTime;
    }
    return false;
  }
  return true;
}

/* ---- clip application ---- */

SceneObject* Animator::Part(const std::string& path) {
  // Looked up on every use, so parts added, removed or renamed during play are followed.
  SceneObject* part = path.empty() ? &object() : object().FindChild(path);
  if (!part) WarnOnce("Animator on '" + object().name() + "': no part '" + path + "' to animate");
  return part;
}

void Animator::ApplyPose(const AnimatorState& state, double seconds, bool withActive) {
  if (!state.clip) return;
  const AnimationClip& clip = *state.clip;
  double length = clip.length();
  double at = std::min(seconds, length);
  // With length 2, 5 seconds gives 1, while 4 seconds gives 2 and shows the last pose, not the
  // first. Without a loop the last pose is held.
  if (state.loop && length > 0 && seconds > length) {
    at = std::fmod(seconds, length);
    if (at == 0) at = length;  // exactly on a wrap: the pass just ended
  }
  auto t = static_cast<float>(at);
  for (const auto& tr : clip.vec3Tracks()) {
    SceneObject* part = Part(tr.path);
    if (!part) continue;
    if (tr.property == TrackProperty::LocalPosition)
      part->SetLocalPosition(tr.Sample(t));
    else
      part->SetLocalScale(tr.Sample(t));
  }
  for (const auto& tr : clip.vec2Tracks()) {
    SceneObject* part = Part(tr.path);
    if (!part) continue;
    if (auto* rect = part->GetComponent<ui::RectTransform>())
      rect->anchoredPosition = tr.Sample(t);
    else
      WarnOnce("Animator on '" + object().name() + "': part '" + tr.path + "' has no RectTransform");
  }
  for (const auto& tr : clip.colorTracks()) {
    SceneObject* part = Part(tr.path);
    if (!part) continue;
    if (auto* graphic = part->GetComponent<ui::Graphic>())
      graphic->color = tr.Sample(t);
    else if (auto* quad = part->GetComponent<QuadRenderer>())
      quad->color = tr.Sample(t);
    else
      WarnOnce("Animator on '" + object().name() + "': part '" + tr.path + "' has no Graphic or quad");
  }
  if (!withActive) return;
  auto life = this->life();
  for (const auto& tr : clip.activeTracks()) {
    // SetActive may run code that destroys this animator, so it is checked before each track.
    if (!life->alive) return;
    if (t < tr.keys.front().time) continue;  // a step track says nothing before its first key
    if (SceneObject* part = Part(tr.path)) part->SetActive(tr.Sample(t));
  }
}

void Animator::Deliver(const AnimationEvent& e) {
  // Find first, call after: the receiver may change the tree. The nearest
  // receiver wins: this object and its subtree, then each ancestor and its
  // other branches up to the root of the template instance, so a rig with the
  // animator on a child still reaches the instance's scripts, and a piece's
  // own script is chosen over a sibling piece's.
  Component* receiver = nullptr;
  auto take = [&](SceneObject* o) {
    for (const auto& c : o->components())
      if (c->IsAlive() && c->HasMethod(e.method)) {
        receiver = c.get();
        return true;
      }
    return false;
  };
  std::function<void(SceneObject*, SceneObject*)> search = [&](SceneObject* o, SceneObject* skip) {
    // The first test ends the remaining recursion once a receiver is found; inactive or dying
    // objects are passed over with their whole subtree.
    if (receiver || o == skip || !o->activeInHierarchy() || o->pendingDestroy()) return;
    if (take(o)) return;
    for (SceneObject* child : o->children()) search(child, skip);
  };
  SceneObject* top = &object().instanceRoot();
  search(&object(), nullptr);
  // Each step up leaves out the branch it came from, which has been searched already. An ancestor
  // about to be destroyed is skipped with its other branches, but the climb goes on.
  for (SceneObject* from = &object(); !receiver && from != top && from->parent(); from = from->parent()) {
    SceneObject* up = from->parent();
    if (up->pendingDestroy() || take(up)) continue;
    for (SceneObject* child : up->children()) search(child, from);
  }
  if (!receiver) {
    WarnOnce("Animator on '" + object().name() + "': animation event '" + e.method +
             "' has no receiver");
    return;
  }
  Runtime::Guard("animation event " + e.method, [&] { receiver->CallMethod(e.method, e.argument); });
}

// The text itself is the key, so the same problem on another path warns again. Bind empties the
// set when the controller changes.
void Animator::WarnOnce(const std::string& text) {
  if (_warned.insert(text).second) LogWarning(text);
}

}  // namespace engine::anim
