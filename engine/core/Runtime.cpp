/*
 * Runs the engine's main loop: Step advances the clock, then runs input, pending Starts, updates,
 * scene loads, routines, delayed calls, job continuations, rendering and finally destruction.
 * Hooks may create, disable or destroy nearly anything, so passes work on snapshots of weak
 * references and test each entry again before using it. Destroyed objects leave their owner at
 * once but stay in memory in the grave lists until the step ends. Worker threads hand results back
 * through a locked queue that the main thread drains.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"

// Index: lifetime, time and the frame, random, scenes, objects and the
// lifecycle, finds, routines, delayed calls, stages and jobs.

namespace engine {
namespace {
// The runtime constructed or stepped last; with several alive, stepping one makes it the current
// one.
Runtime* g_current = nullptr;
constexpr double kTimeEpsilon = 1e-9;  // sums of frame times drift by a few ulps
}  // namespace

/* ---- lifetime ---- */

Runtime::Runtime() {
  // in the body: _nextSceneHandle is declared after _persistent
  _persistent.reset(new Scene("DontDestroyOnLoad", _nextSceneHandle++));
  _prefs = std::make_unique<PreferenceStore>();
  g_current = this;
}

// Workers are joined first because they hold this pointer and post into its queue; continuations
// still queued are dropped. The teardown hooks run while scenes and routines still exist, and the
// graves are emptied last.
Runtime::~Runtime() {
  WaitForJobs();
  std::vector<SceneObject*> roots;
  for (auto& s : _scenes)
    for (auto& r : s->_roots) roots.push_back(r.get());
  for (auto& r : _persistent->_roots) roots.push_back(r.get());
  TearDown(roots);
  for (auto& s : _routines) s->Free();
  _routines.clear();
  _scenes.clear();
  _persistent.reset();
  _graveObjects.clear();
  _graveComponents.clear();
  if (g_current == this) g_current = nullptr;
}

Runtime& Runtime::Current() {
  if (!g_current) throw std::logic_error("No engine runtime exists");
  return *g_current;
}

Runtime* Runtime::CurrentOrNull() { return g_current; }

void Runtime::SetPrefs(std::unique_ptr<PreferenceStore> prefs) { _prefs = std::move(prefs); }

// Logs whatever the callback throws and carries on, so one failing callback can't cut a frame
// short. Callers that need a result preset it, as it stays untouched after a throw.
void Runtime::Guard(std::string_view what, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    LogError("Exception in " + std::string(what) + ": " + e.what());
  } catch (...) {
    LogError("Exception in " + std::string(what) + ": unknown");
  }
}

/* ---- time and the frame ---- */

void Runtime::Step(double seconds) {
  g_current = this;
  if (seconds < 0) seconds = 0;
  _time.frameCount += 1;
  _time.unscaledDeltaTime = seconds;
  // With a timeScale of 0.5, a step of 0.02 gives a deltaTime of 0.01, while the unscaled clock
  // advances by the full 0.02.
  _time.deltaTime = seconds * _time.timeScale;
  _time.unscaledTime += seconds;
  _time.time += _time.deltaTime;

  _stages[Stage::DeviceUpdate].Invoke();
  _stages[Stage::Input].Invoke();
  _stages[Stage::UiEvents].Invoke();

  // pending Starts
  auto starts = std::move(_startQueue);
  // Components enabled by a Start below land in the fresh queue and start in the next frame.
  _startQueue.clear();
  for (auto& ref : starts) {
    // A component switched off and on before its first Start is queued twice; the _started test
    // drops the second entry. One that is disabled now is dropped too, and EnableComponent queues
    // it again later.
    Component* c = ref.get();
    // an object destroyed since (also during its own wake-up) starts nothing
    if (!c || c->_started || !c->_enabledState || c->_destroying || c->_object->_pendingDestroy) continue;
    // Set before the call, so a Start that throws is not tried again.
    c->_started = true;
    CallHook(c, &Component::Start, "Start");
  }

  ForEachComponent(
      [&](Component* c) {
        if (c->_started && c->_enabledState && !c->_destroying) CallHook(c, &Component::Update, "Update");
      },
      false);

  // scene loads asked for in an earlier frame complete inside the routine stage
  while (!_pendingLoads.empty() && _pendingLoads.front().requestedFrame < _time.frameCount) {
    auto load = std::move(_pendingLoads.front());
    _pendingLoads.pop_front();
    CompleteLoad(load.name, load.mode, load.op);
  }
  RunRoutines(false);
  RunDelayedCalls();

  ReapWorkers(false);
  std::vector<MainThreadCall> queue;
  {
    std::lock_guard lock(_mainQueueMutex);
    // The stable partition keeps the posting order on both sides. Due calls are moved out and run
    // after the lock is released, so a continuation can post another one.
    auto later = std::stable_partition(_mainQueue.begin(), _mainQueue.end(), [&](const MainThreadCall& c) {
      return c.notBeforeFrame <= _time.frameCount;
    });
    queue.assign(std::make_move_iterator(_mainQueue.begin()), std::make_move_iterator(later));
    _mainQueue.erase(_mainQueue.begin(), later);
  }
  for (auto& call : queue) Guard("job continuation", call.fn);

  ForEachComponent(
      [&](Component* c) {
        if (c->_started && c->_enabledState && !c->_destroying)
          CallHook(c, &Component::LateUpdate, "LateUpdate");
      },
      false);

  _stages[Stage::Animation].Invoke();
  _stages[Stage::Render].Invoke();
  RunRoutines(true);

  // pending destroys, then free what was destroyed this frame
  auto objects = std::move(_pendingDestroyObjects);
  _pendingDestroyObjects.clear();
  for (auto& o : objects)
    if (o) DestroyImmediate(o.get());
  auto comps = std::move(_pendingDestroyComponents);
  _pendingDestroyComponents.clear();
  for (auto& c : comps)
    if (c) DestroyImmediate(c.get());
  // Raw pointers to objects destroyed during this step may be tested for life until here, but not
  // beyond.
  _graveObjects.clear();
  _graveComponents.clear();
  std::erase_if(_routines, [](auto& s) { return s->finished; });
}

// Without the tolerance, ten frames of 0.1 from time zero sum to just under 1.0, and RunFor(1.0,
// 0.1) would run an eleventh. The frame length must be above zero, or the clock never reaches the
// end.
void Runtime::RunFor(double seconds, double frame) {
  double end = _time.unscaledTime + seconds - kTimeEpsilon;
  while (_time.unscaledTime < end) Step(frame);
}

// The condition is tested before the first step and again after the last one, so it can succeed
// without a step, or exactly at the time limit.
bool Runtime::RunUntil(const std::function<bool()>& condition, double maxSeconds, double frame) {
  double end = _time.unscaledTime + maxSeconds - kTimeEpsilon;
  while (!condition()) {
    if (_time.unscaledTime >= end) return false;
    Step(frame);
  }
  return true;
}

/* ---- random ---- */

int Runtime::RandomRange(int minInclusive, int maxExclusive) {
  // An empty or reversed range yields the minimum, since the distribution needs ordered bounds. A
  // range of 0 to 3 gives 0, 1 or 2.
  if (maxExclusive <= minInclusive) return minInclusive;
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(_random);
}

float Runtime::RandomRange(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(_random);
}

/* ---- scenes ---- */

void Runtime::RegisterScene(std::string name, SceneBuilder builder) {
  _sceneBuilders[std::move(name)] = std::move(builder);
}

bool Runtime::HasScene(std::string_view name) const { return _sceneBuilders.contains(name); }

// The persistent scene comes last, so finds prefer a match in an ordinary scene.
std::vector<Scene*> Runtime::loadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : _scenes) out.push_back(s.get());
  out.push_back(_persistent.get());
  return out;
}

Scene& Runtime::CreateScene(std::string name) {
  _scenes.push_back(std::unique_ptr<Scene>(new Scene(std::move(name), _nextSceneHandle++)));
  return *_scenes.back();
}

// Loads at once within the caller's stack, tearing down the other scenes before it returns. It
// throws only for an unregistered name; an exception from the builder is logged and leaves a
// partly built scene.
Scene& Runtime::LoadScene(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  CompleteLoad(std::string(name), LoadSceneMode::Single, op);
  if (op->failed()) throw std::invalid_argument(op->error);
  return *_activeScene;
}

AsyncOperationPtr Runtime::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  _pendingLoads.push_back({std::string(name), mode, op, _time.frameCount});
  return op;
}

void Runtime::CompleteLoad(const std::string& name, LoadSceneMode mode, const AsyncOperationPtr& op) {
  // Looked up before anything is torn down, so an unknown name leaves the current scenes standing.
  auto it = _sceneBuilders.find(name);
  if (it == _sceneBuilders.end()) {
    op->error = "Scene '" + name + "' couldn't be loaded because it is not registered";
    op->isDone = true;
    LogError(op->error);
    return;
  }
  // Taken as a separate SceneInfo because the old scene is destroyed before the change event needs
  // it.
  SceneInfo old = _activeScene ? _activeScene->info() : SceneInfo{};
  if (mode == LoadSceneMode::Single) {
    std::vector<SceneObject*> roots;
    for (auto& s : _scenes)
      for (auto& r : s->_roots) roots.push_back(r.get());
    TearDown(roots);
    for (auto& s : _scenes) s->_loaded = false;
    _scenes.clear();
    _activeScene = nullptr;
  }
  Scene& scene = CreateScene(name);
  if (mode == LoadSceneMode::Single || !_activeScene) _activeScene = &scene;

  // Saved and restored because a builder can load another scene itself. While _building is above
  // zero, new objects are marked unfinished; WakeTree marks them built afterwards.
  Scene* previousTarget = _buildTarget;
  _buildTarget = &scene;
  ++_building;
  Guard("scene builder " + name, [&] { it->second(*this, scene); });
  --_building;
  _buildTarget = previousTarget;
  // Awake hooks can add roots to the scene, so the list is copied before any of them runs.
  std::vector<SceneObject*> roots;
  for (auto& r : scene._roots) roots.push_back(r.get());
  for (auto* r : roots) WakeTree(r);

  if (_activeScene == &scene && !(old == scene.info())) activeSceneChanged.Invoke(old, scene.info());
  sceneLoaded.Invoke(scene.info(), mode);
  // The operation completes after the listeners have run, so a routine awaiting it sees their
  // effects.
  op->progress = 1.0f;
  op->isDone = true;
}

/* ---- objects and the lifecycle ---- */

SceneObject& Runtime::CreateObject(std::string name, SceneObject* parent) {
  std::unique_ptr<SceneObject> o(new SceneObject(*this, std::move(name)));
  SceneObject* raw = o.get();
  raw->_built = _building == 0;
  if (parent) {
    raw->_parent = parent;
    // A child added to a parent that is about to be destroyed shares its fate.
    raw->_pendingDestroy = parent->_pendingDestroy;
    parent->_children.push_back(std::move(o));
  } else {
    // Roots go to the scene being built, else to the active one. If there is neither, an
    // "Untitled" scene is made and becomes active.
    Scene* target = _buildTarget ? _buildTarget : _activeScene;
    if (!target) target = &CreateScene("Untitled");
    if (!_activeScene) _activeScene = target;
    raw->_scene = target;
    target->_roots.push_back(std::move(o));
  }
  return *raw;
}

void Runtime::RegisterTemplate(std::string path, TemplateBuilder builder) {
  _templates[std::move(path)] = std::move(builder);
}

bool Runtime::HasTemplate(std::string_view path) const { return _templates.contains(path); }

SceneObject* Runtime::Instantiate(std::string_view path, SceneObject* parent) {
  auto it = _templates.find(path);
  if (it == _templates.end()) {
    LogError("No template at '" + std::string(path) + "'");
    return nullptr;
  }
  return Instantiate(it->second, parent);
}

SceneObject* Runtime::Instantiate(std::string_view path, Vec3 position, Quat rotation, SceneObject* parent) {
  auto it = _templates.find(path);
  if (it == _templates.end()) {
    LogError("No template at '" + std::string(path) + "'");
    return nullptr;
  }
  // Pose first, wake after: Awake sees the instance where it stands.
  SceneObject* root = nullptr;
  ++_building;
  Guard("template " + std::string(path), [&] { root = it->second(*this); });
  --_building;
  if (!root) return nullptr;
  root->_instanceRoot = true;
  if (parent) root->SetParent(parent, false);
  root->SetPosition(position);
  root->SetRotation(rotation);
  WakeTree(root);
  // Awake may have destroyed the instance. Its memory is still in the grave list, so the test is
  // valid, and the caller gets null instead of a dead object.
  return root->IsAlive() ? root : nullptr;
}

SceneObject* Runtime::Instantiate(const TemplateBuilder& builder, SceneObject* parent) {
  SceneObject* root = nullptr;
  ++_building;
  Guard("template", [&] { root = builder(*this); });
  --_building;
  if (!root) return nullptr;
  root->_instanceRoot = true;
  if (parent) root->SetParent(parent, false);
  WakeTree(root);
  return root->IsAlive() ? root : nullptr;
}

// The component's object is still readable after the hook, even if the hook destroyed it, because
// the grave list keeps both until the step ends.
void Runtime::CallHook(Component* c, void (Component::*hook)(), std::string_view what) {
  try {
    (c->*hook)();
  } catch (const std::exception& e) {
    LogError("Exception in " + std::string(what) + " of " + c->_object->name() + ": " + e.what());
  } catch (...) {
    LogError("Exception in " + std::string(what) + " of " + c->_object->name() + ": unknown");
  }
}

void Runtime::WakeComponent(Component* c) {
  if (c->_awoken || c->_destroying) return;
  // Set before the hook, so Awake runs at most once even if it throws or triggers another
  // activation. OnDestroy later depends on this flag.
  c->_awoken = true;
  CallHook(c, &Component::Awake, "Awake");
}

void Runtime::EnableComponent(Component* c) {
  if (c->_enabledState || c->_destroying || !c->IsAlive()) return;
  c->_enabledState = true;
  // Queued on each enabling until the first Start has run, and before OnEnable, so a throw there
  // doesn't lose the Start.
  if (!c->_started) _startQueue.push_back(Ref<Component>(c));
  CallHook(c, &Component::OnEnable, "OnEnable");
}

void Runtime::DisableComponent(Component* c) {
  if (!c->_enabledState) {
    StopRoutinesOf(c);  // one started in Awake, before its OnEnable
    return;
  }
  // Cleared first, so a nested disable from the hook doesn't call OnDisable a second time.
  c->_enabledState = false;
  StopRoutinesOf(c);
  CallHook(c, &Component::OnDisable, "OnDisable");
}

// Waking a tree twice is harmless: components already awake or enabled are skipped. A template
// instantiated inside a scene builder wakes immediately and is passed over when the scene wakes.
void Runtime::WakeTree(SceneObject* root) {
  // Mark the whole tree built first so that hooks see a finished tree.
  std::function<void(SceneObject*)> mark = [&](SceneObject* o) {
    o->_built = true;
    for (auto& c : o->_children) mark(c.get());
  };
  mark(root);
  Activate(root, true);
}

// Collects parents before children, leaving out subtrees that are switched off themselves. If A
// has an active child B and an inactive child C, the order is A, B; an active child of C waits
// until C is activated. When activating, each component gets Awake and then OnEnable before the
// next component's turn.
void Runtime::Activate(SceneObject* root, bool active) {
  std::vector<Ref<SceneObject>> order;
  std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
    order.push_back(Ref<SceneObject>(o));
    for (auto& c : o->_children)
      if (c->_activeSelf) collect(c.get());
  };
  if (active ? root->activeInHierarchy() : true) collect(root);
  for (auto& ref : order) {
    SceneObject* o = ref.get();
    if (!o || o->_pendingDestroy) continue;
    std::vector<Ref<Component>> comps;
    for (auto& c : o->_components) comps.push_back(Ref<Component>(c.get()));
    for (auto& cref : comps) {
      // Each hook can destroy the object or change its active state, so both are tested again for
      // every component.
      if (!ref || o->_pendingDestroy) break;
      Component* c = cref.get();
      if (!c || c->_destroying) continue;
      if (active) {
        if (!o->activeInHierarchy()) break;
        WakeComponent(c);
        if (c->IsAlive() && c->_enabled && o->activeInHierarchy() && !o->_pendingDestroy)
          EnableComponent(c);
      } else if (!o->activeInHierarchy()) {
        DisableComponent(c);
      }
    }
  }
}

void Runtime::MarkPendingDestroy(SceneObject* o) {
  o->_pendingDestroy = true;
  for (auto& c : o->_children) MarkPendingDestroy(c.get());
}

// The whole tree is marked now, which hides it from finds and component passes, but its hooks run
// at the end of the step. Only the top object is queued, since its children go with it.
void Runtime::Destroy(SceneObject* object) {
  if (!object || !object->IsAlive() || object->_pendingDestroy) return;
  MarkPendingDestroy(object);
  _pendingDestroyObjects.push_back(Ref<SceneObject>(object));
}

// Unlike an object, the component isn't marked, so it keeps receiving updates until the end of the
// step. Queuing it twice is harmless, as the second DestroyImmediate finds it dead.
void Runtime::Destroy(Component* component) {
  if (!component || !component->IsAlive() || component->_destroying) return;
  _pendingDestroyComponents.push_back(Ref<Component>(component));
}

// Takes the object out of its parent or scene and passes ownership to the caller, who must place
// it elsewhere or bury it. The result is null if neither holds it.
std::unique_ptr<SceneObject> Runtime::Detach(SceneObject* object) {
  std::unique_ptr<SceneObject> owned;
  auto take = [&](std::vector<std::unique_ptr<SceneObject>>& v) {
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == object; });
    if (it != v.end()) {
      owned = std::move(*it);
      v.erase(it);
    }
  };
  if (object->_parent) {
    take(object->_parent->_children);
  } else if (object->_scene) {
    take(object->_scene->_roots);
  }
  object->_parent = nullptr;
  object->_scene = nullptr;
  return owned;
}

void Runtime::TearDown(std::vector<SceneObject*> roots) {
  // OnDisable for all, then OnDestroy for all, with every reference valid
  // during both passes; only then are the objects dead.
  std::vector<Ref<SceneObject>> all;
  std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
    all.push_back(Ref<SceneObject>(o));
    for (auto& c : o->_children) collect(c.get());
  };
  for (auto* r : roots) collect(r);
  std::vector<Ref<Component>> comps;
  for (auto& o : all)
    if (o)
      for (auto& c : o->_components) comps.push_back(Ref<Component>(c.get()));
  for (auto& c : comps)
    if (c && c->_enabledState) DisableComponent(c.get());
  for (auto& c : comps)
    if (c && !c->_destroying) {
      // Set before the hook so that a nested destroy can't call OnDestroy again. Routines are
      // stopped once more because OnDisable may have started some. A component that never woke
      // gets no OnDestroy.
      c->_destroying = true;
      StopRoutinesOf(c.get());
      if (c->_awoken) CallHook(c.get(), &Component::OnDestroy, "OnDestroy");
    }
  for (auto& c : comps)
    if (c) c->MarkDead();
  for (auto& o : all)
    if (o) {
      o->_pendingDestroy = true;
      o->MarkDead();
    }
  std::erase_if(_delayed, [&](const DelayedCall& d) { return !d.target; });
  // Only the roots are detached; their children stay owned by them and are buried along. A root
  // that a hook already destroyed has no owner any more, so Detach returns null.
  for (auto* r : roots)
    if (auto owned = Detach(r)) Bury(std::move(owned));
}

void Runtime::DestroyImmediate(SceneObject* object) {
  if (!object || !object->IsAlive()) return;
  MarkPendingDestroy(object);
  TearDown({object});
}

// Follows the same order as TearDown for a single component: disable, mark, stop routines,
// OnDestroy, then dead. Its object keeps owning it until the hooks are done.
void Runtime::DestroyImmediate(Component* component) {
  if (!component || !component->IsAlive() || component->_destroying) return;
  if (component->_enabledState) DisableComponent(component);
  component->_destroying = true;
  StopRoutinesOf(component);
  if (component->_awoken) CallHook(component, &Component::OnDestroy, "OnDestroy");
  component->MarkDead();
  std::erase_if(_delayed, [&](const DelayedCall& d) { return !d.target; });
  auto& v = component->_object->_components;
  auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == component; });
  if (it != v.end()) {
    auto owned = std::move(*it);
    v.erase(it);
    Bury(std::move(owned));
  }
}

void Runtime::Bury(std::unique_ptr<SceneObject> object) { _graveObjects.push_back(std::move(object)); }
void Runtime::Bury(std::unique_ptr<Component> component) { _graveComponents.push_back(std::move(component)); }

// Moves the whole tree, even when called on a child. Single-mode loads tear down only _scenes, so
// the tree survives them.
void Runtime::DontDestroyOnLoad(SceneObject* object) {
  if (!object || !object->IsAlive()) return;
  SceneObject* root = &object->root();
  if (root->_scene == _persistent.get()) return;
  auto owned = Detach(root);
  if (!owned) return;
  root->_scene = _persistent.get();
  _persistent->_roots.push_back(std::move(owned));
}

/* ---- finds ---- */

void Runtime::ForEachObject(const std::function<bool(SceneObject*)>& fn, bool includeInactive) const {
  std::function<bool(SceneObject*)> visit = [&](SceneObject* o) {
    if (o->_pendingDestroy || !o->IsAlive()) return true;
    if (!includeInactive && !o->_activeSelf) return true;
    if (!fn(o)) return false;
    for (auto& c : o->_children)
      if (!visit(c.get())) return false;
    return true;
  };
  for (Scene* s : loadedScenes())
    for (auto& r : s->_roots)
      if (!visit(r.get())) return;
}

void Runtime::ForEachComponent(const std::function<void(Component*)>& fn, bool includeInactive) const {
  // Collected first because fn may change the lists. Components added meanwhile wait for the next
  // pass, and those destroyed meanwhile are skipped.
  std::vector<Ref<Component>> comps;
  ForEachObject(
      [&](SceneObject* o) {
        for (auto& c : o->_components) comps.push_back(Ref<Component>(c.get()));
        return true;
      },
      includeInactive);
  for (auto& c : comps)
    if (Component* p = c.get(); p && !p->_object->_pendingDestroy) fn(p);
}

SceneObject* Runtime::FindWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  ForEachObject(
      [&](SceneObject* o) {
        if (o->_tag == tag) found = o;
        return found == nullptr;
      },
      false);
  return found;
}

std::vector<SceneObject*> Runtime::FindObjectsWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  ForEachObject(
      [&](SceneObject* o) {
        if (o->_tag == tag) out.push_back(o);
        return true;
      },
      false);
  return out;
}

SceneObject* Runtime::Find(std::string_view name) const {
  SceneObject* found = nullptr;
  ForEachObject(
      [&](SceneObject* o) {
        if (o->_name == name) found = o;
        return found == nullptr;
      },
      false);
  return found;
}

/* ---- routines ---- */

std::shared_ptr<detail::RoutineState> Runtime::StartRoutineOn(Component* owner, Routine routine) {
  if (!routine) return nullptr;
  // Awake may start one: the component is enabled though its OnEnable is still to come.
  if (!owner || !owner->IsAlive() || owner->_destroying || !owner->_enabled ||
      !owner->_object->activeInHierarchy() || owner->_object->_pendingDestroy) {
    LogError("Coroutine couldn't be started because the component is inactive or destroyed" +
             std::string(owner && owner->IsAlive() ? " (" + owner->_object->name() + ")" : ""));
    return nullptr;
  }
  auto h = routine.Release();
  auto s = std::make_shared<detail::RoutineState>();
  s->handle = h;
  s->owner = owner;
  // The promise and the state now refer to each other, so dropping references alone never releases
  // them; Free has to be called to end the routine.
  h.promise().state = s;
  _routines.push_back(s);
  Resume(s);
  return s;
}

// The old wait is cleared before resuming, and the next co_await that suspends writes the new one.
// While running is set, a stop only raises a flag, because a frame must not be destroyed while it
// executes.
void Runtime::Resume(const std::shared_ptr<detail::RoutineState>& s) {
  if (s->finished || s->stopped || !s->handle) return;
  s->wait = detail::WaitNone{};
  s->running = true;
  s->handle.resume();
  s->running = false;
  // The exception is logged here and doesn't reach a routine awaiting this one. That routine finds
  // this one finished on a later check and continues.
  if (s->error) {
    try {
      std::rethrow_exception(s->error);
    } catch (const std::exception& e) {
      LogError(std::string("Exception in routine of ") + s->owner->_object->name() + ": " + e.what());
    } catch (...) {
      LogError("Exception in routine: unknown");
    }
    s->error = nullptr;
    s->Free();
    return;
  }
  if (s->stopped) {
    s->Free();
  } else if (s->handle.done()) {
    s->Free();
    // whoever awaits this routine goes on right after it
    auto snapshot = _routines;
    for (auto& w : snapshot)
      if (auto* other = std::get_if<detail::WaitOther>(&w->wait); other && other->other == s && !w->running)
        Resume(w);
  }
}

bool Runtime::Due(const detail::RoutineState& s, bool endOfFrame) const {
  return std::visit(
      [&](const auto& w) -> bool {
        using W = std::decay_t<decltype(w)>;
        if constexpr (std::is_same_v<W, detail::WaitEnd>) {
          return endOfFrame;
        } else {
          if (endOfFrame) return false;
          if constexpr (std::is_same_v<W, detail::WaitNone>) return true;
          // A wait made in frame 5 stores 5 and comes due in frame 6, so a second pass in frame 5
          // can't resume it.
          if constexpr (std::is_same_v<W, detail::WaitFrame>) return _time.frameCount > w.afterFrame;
          if constexpr (std::is_same_v<W, detail::WaitTime>)
            return (w.real ? _time.unscaledTime : _time.time) + kTimeEpsilon >= w.until;
          if constexpr (std::is_same_v<W, detail::WaitCond>) {
            // A condition that throws counts as false: the error is logged and the routine keeps
            // waiting.
            bool ok = false;
            Guard("routine condition", [&] { ok = w.condition(); });
            return ok;
          }
          if constexpr (std::is_same_v<W, detail::WaitOther>) return w.other->finished || w.other->stopped;
          if constexpr (std::is_same_v<W, detail::WaitOp>) return !w.op || w.op->isDone;
        }
      },
      s.wait);
}

void Runtime::RunRoutines(bool endOfFrame) {
  // The copy holds a reference to each state and leaves out routines started during this pass,
  // which have already run to their first wait.
  auto snapshot = _routines;
  for (auto& s : snapshot) {
    if (s->finished || s->stopped || s->running) continue;
    if (Due(*s, endOfFrame)) Resume(s);
  }
}

void Runtime::StopRoutine(const std::shared_ptr<detail::RoutineState>& s) {
  if (!s || s->finished) return;
  s->stopped = true;
  if (!s->running) s->Free();  // a running one is freed at its next suspension
}

void Runtime::StopRoutinesOf(Component* owner) {
  // Destroying a frame runs the destructors of its locals, which could start further routines, so
  // a copy is walked.
  auto snapshot = _routines;
  for (auto& s : snapshot)
    if (s->owner == owner) StopRoutine(s);
}

/* ---- delayed calls ---- */

void Runtime::RunDelayedCalls() {
  // Calls stay listed until they run, so a call due in this frame can still be
  // cancelled, and reads as pending, from an earlier call of the same frame.
  // Calls added while these run wait for the next frame.
  std::erase_if(_delayed, [](const DelayedCall& d) { return !d.target; });
  std::vector<std::pair<double, std::uint64_t>> due;
  for (auto& d : _delayed)
    if (d.due <= _time.time + kTimeEpsilon) due.emplace_back(d.due, d.order);
  // Sorts by due time, then by order number. Calls (2.0, 5), (1.5, 7) and (2.0, 3) run as 7, 3, 5.
  std::sort(due.begin(), due.end());
  for (const auto& next : due) {
    // Looked up by order number each time, because earlier calls can add or cancel entries and
    // invalidate iterators.
    auto it = std::find_if(_delayed.begin(), _delayed.end(), [&](auto& d) { return d.order == next.second; });
    if (it == _delayed.end()) continue;  // cancelled meanwhile
    DelayedCall call = std::move(*it);
    // Removed before it runs, so the method no longer sees itself as pending and can schedule
    // itself again.
    _delayed.erase(it);
    Component* c = call.target.get();
    if (!c || c->_destroying) continue;
    Guard("delayed call " + call.method, [&] { c->CallMethod(call.method); });
  }
}

/* ---- stages and jobs ---- */

ListenerToken Runtime::AddStageHook(Stage stage, std::function<void()> hook) {
  return _stages[stage].AddListener(std::move(hook));
}

void Runtime::RemoveStageHook(Stage stage, ListenerToken token) { _stages[stage].RemoveListener(token); }

// Frame 0 is always past, so the call runs at the next drain of the queue, possibly still in this
// frame.
void Runtime::PostToMainThread(std::function<void()> fn) { Post(std::move(fn), 0); }

void Runtime::Post(std::function<void()> fn, long long notBeforeFrame) {
  std::lock_guard lock(_mainQueueMutex);
  _mainQueue.push_back({std::move(fn), notBeforeFrame});
}

// The continuation runs on the main thread even if the work threw, since Guard catches that. A job
// started in frame 10 continues in frame 11 at the earliest, however quickly it ends.
void Runtime::RunJob(std::function<void()> work, std::function<void()> done) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  ++_runningJobs;
  long long next = _time.frameCount + 1;  // read on the main thread, before the worker starts
  std::thread t([this, finished, next, work = std::move(work), done = std::move(done)]() mutable {
    Guard("background job", work);
    // Posted before the count drops, so a job no longer counted as running has its continuation
    // queued.
    if (done) Post(std::move(done), next);
    --_runningJobs;
    finished->store(true, std::memory_order_release);
  });
  std::lock_guard lock(_jobsMutex);
  _workers.push_back({std::move(t), std::move(finished)});
}

// With all set it waits for every listed worker, otherwise it takes only those that have set their
// flag, so the join is brief. Joining is required, as destroying a joinable std::thread terminates
// the program, and it happens outside the lock.
void Runtime::ReapWorkers(bool all) {
  std::vector<Worker> done;
  {
    std::lock_guard lock(_jobsMutex);
    auto it = std::partition(_workers.begin(), _workers.end(), [&](Worker& w) {
      return !(all || w.finished->load(std::memory_order_acquire));
    });
    std::move(it, _workers.end(), std::back_inserter(done));
    _workers.erase(it, _workers.end());
  }
  for (auto& w : done)
    if (w.thread.joinable()) w.thread.join();
}

// Continuations are not run here; they stay queued for a later Step.
void Runtime::WaitForJobs() { ReapWorkers(true); }

}  // namespace engine
