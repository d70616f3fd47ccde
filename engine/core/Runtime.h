#pragma once
// engine::Runtime: scenes, objects, the frame loop, time, routines, delayed
// calls, jobs and the engine services.
//
// Frame order (Step): device updates → input snapshot → UI events → pending
// Starts → Update → routines due (scene loads complete first) → delayed calls
// due → finished jobs and continuations → LateUpdate → tweens and animation →
// render → end-of-frame routines → pending destroys.
//
// Index: LIFETIME, TIME, RANDOM, SCENES, OBJECTS, FINDS, STAGES, JOBS, SERVICES.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

class PreferenceStore;

struct Time {
  double deltaTime = 0;          // scaled duration of this frame
  double unscaledDeltaTime = 0;  // real duration of this frame
  double time = 0;               // scaled time at the start of this frame
  double unscaledTime = 0;       // real time at the start of this frame
  long long frameCount = 0;      // frames stepped so far
  double timeScale = 1;
};

// Points in the frame where the app and engine services plug in.
enum class Stage { DeviceUpdate, Input, UiEvents, Animation, Render };

using SceneBuilder = std::function<void(Runtime&, Scene&)>;
using TemplateBuilder = std::function<SceneObject*(Runtime&)>;  // returns the new tree's root

class Runtime {
 public:
  /* LIFETIME */
  Runtime();
  ~Runtime();  // unloads every scene: every OnDisable, then every OnDestroy
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  static Runtime& Current();          // the live runtime; throws when there is none
  static Runtime* CurrentOrNull();

  /* TIME */
  const Time& time() const { return _time; }
  void SetTimeScale(double scale) { _time.timeScale = scale < 0 ? 0 : scale; }
  void Step(double seconds);                           // one frame of this real duration
  void RunFor(double seconds, double frame = 1.0 / 60); // frames until that much real time passed
  bool RunUntil(const std::function<bool()>& condition, double maxSeconds,
                double frame = 1.0 / 60);               // true once the condition held

  /* RANDOM */
  std::mt19937& random() { return _random; }
  void Seed(std::uint32_t seed) { _random.seed(seed); }
  int RandomRange(int minInclusive, int maxExclusive);
  float RandomRange(float minInclusive, float maxInclusive);

  /* SCENES */
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  Scene& LoadScene(std::string_view name);               // at once; for the first scene
  AsyncOperationPtr LoadSceneAsync(std::string_view name,
                                   LoadSceneMode mode = LoadSceneMode::Single);
  Scene* activeScene() const { return _activeScene; }
  Scene& persistentScene() { return *_persistent; }
  std::vector<Scene*> loadedScenes() const;  // load order, the persistent scene last
  Event<SceneInfo, SceneInfo> activeSceneChanged;  // (old, new)
  Event<SceneInfo, LoadSceneMode> sceneLoaded;

  /* OBJECTS */
  // A new object under parent, or a root of the active scene. While a scene
  // or template is being built it waits for the wake-up of its tree.
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  void RegisterTemplate(std::string path, TemplateBuilder builder);
  bool HasTemplate(std::string_view path) const;
  // Builds a template and wakes it; nullptr (and an error) for an unknown path.
  SceneObject* Instantiate(std::string_view path, SceneObject* parent = nullptr);
  SceneObject* Instantiate(std::string_view path, Vec3 position, Quat rotation,
                           SceneObject* parent = nullptr);
  SceneObject* Instantiate(const TemplateBuilder& builder, SceneObject* parent = nullptr);
  void Destroy(SceneObject* object);           // at the end of the frame
  void Destroy(Component* component);
  void DestroyImmediate(SceneObject* object);  // now
  void DestroyImmediate(Component* component);
  void DontDestroyOnLoad(SceneObject* object); // moves its root to the persistent scene

  /* FINDS (active objects unless asked; scene order, then depth first) */
  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;
  SceneObject* Find(std::string_view name) const;

  /* STAGES */
  ListenerToken AddStageHook(Stage stage, std::function<void()> hook);
  void RemoveStageHook(Stage stage, ListenerToken token);

  /* JOBS */
  // Runs work on a worker thread, then done on the main thread in the jobs
  // stage of a later frame.
  void RunJob(std::function<void()> work, std::function<void()> done = {});
  void PostToMainThread(std::function<void()> fn);  // any thread
  void WaitForJobs();                                // until every worker finished
  int runningJobs() const { return _runningJobs.load(); }

  /* SERVICES */
  PreferenceStore& prefs() { return *_prefs; }
  void SetPrefs(std::unique_ptr<PreferenceStore> prefs);

  // Runs fn, writing an escaping exception to the error log with what.
  static void Guard(std::string_view what, const std::function<void()>& fn);

 private:
  friend class Component;
  friend class SceneObject;
  friend class Routine;
  friend struct detail::RoutineState;
  friend class RoutineHandle;

  struct DelayedCall {
    Ref<Component> target;
    std::string method;
    double due;
    std::uint64_t order;
  };

  // lifecycle plumbing
  void WakeTree(SceneObject* root);
  void Activate(SceneObject* root, bool active);
  void WakeComponent(Component* c);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);
  void CallHook(Component* c, void (Component::*hook)(), std::string_view what);
  void MarkPendingDestroy(SceneObject* o);
  void TearDown(std::vector<SceneObject*> roots);  // OnDisable pass, OnDestroy pass, free
  void Bury(std::unique_ptr<SceneObject> object);
  void Bury(std::unique_ptr<Component> component);
  std::unique_ptr<SceneObject> Detach(SceneObject* object);
  void ForEachComponent(const std::function<void(Component*)>& fn, bool includeInactive) const;
  void ForEachObject(const std::function<bool(SceneObject*)>& fn, bool includeInactive) const;
  void CompleteLoad(const std::string& name, LoadSceneMode mode, const AsyncOperationPtr& op);
  Scene& CreateScene(std::string name);

  // routines
  std::shared_ptr<detail::RoutineState> StartRoutineOn(Component* owner, Routine routine);
  void Resume(const std::shared_ptr<detail::RoutineState>& s);
  bool Due(const detail::RoutineState& s, bool endOfFrame) const;
  void RunRoutines(bool endOfFrame);
  void StopRoutinesOf(Component* owner);
  void StopRoutine(const std::shared_ptr<detail::RoutineState>& s);

  // delayed calls
  void RunDelayedCalls();

  Time _time;
  std::mt19937 _random{std::random_device{}()};
  std::map<std::string, SceneBuilder, std::less<>> _sceneBuilders;
  std::map<std::string, TemplateBuilder, std::less<>> _templates;
  std::vector<std::unique_ptr<Scene>> _scenes;  // loaded, in load order
  std::unique_ptr<Scene> _persistent;
  Scene* _activeScene = nullptr;
  Scene* _buildTarget = nullptr;  // scene receiving new roots while it is built
  int _nextSceneHandle = 1;
  int _building = 0;              // > 0 while a scene or template is built
  struct PendingLoad {
    std::string name;
    LoadSceneMode mode;
    AsyncOperationPtr op;
    long long requestedFrame;
  };
  std::deque<PendingLoad> _pendingLoads;
  std::vector<Ref<SceneObject>> _pendingDestroyObjects;
  std::vector<Ref<Component>> _pendingDestroyComponents;
  std::vector<std::unique_ptr<SceneObject>> _graveObjects;
  std::vector<std::unique_ptr<Component>> _graveComponents;
  std::vector<Ref<Component>> _startQueue;
  std::vector<std::shared_ptr<detail::RoutineState>> _routines;
  std::vector<DelayedCall> _delayed;
  std::uint64_t _delayedOrder = 0;
  std::map<Stage, Event<>> _stages;
  std::unique_ptr<PreferenceStore> _prefs;

  struct MainThreadCall {
    std::function<void()> fn;
    long long notBeforeFrame;  // a job's continuation never runs in the frame that started it
  };
  void Post(std::function<void()> fn, long long notBeforeFrame);
  std::mutex _mainQueueMutex;
  std::vector<MainThreadCall> _mainQueue;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  void ReapWorkers(bool all);  // joins finished workers, or all of them
  std::mutex _jobsMutex;
  std::vector<Worker> _workers;
  std::atomic<int> _runningJobs{0};
};

/* ---- templates ---- */

template <typename T>
T* Runtime::FindObjectOfType(bool includeInactive) const {
  T* found = nullptr;
  ForEachObject(
      [&](SceneObject* o) {
        found = o->GetComponent<T>();
        return found == nullptr;
      },
      includeInactive);
  return found;
}

template <typename T>
std::vector<T*> Runtime::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  ForEachObject(
      [&](SceneObject* o) {
        auto all = o->GetComponents<T>();
        out.insert(out.end(), all.begin(), all.end());
        return true;
      },
      includeInactive);
  return out;
}

// Shorthands for the live runtime.
inline void Destroy(SceneObject* o) { Runtime::Current().Destroy(o); }
inline void Destroy(Component* c) { Runtime::Current().Destroy(c); }
inline void DestroyImmediate(SceneObject* o) { Runtime::Current().DestroyImmediate(o); }
inline void DontDestroyOnLoad(SceneObject* o) { Runtime::Current().DontDestroyOnLoad(o); }

}  // namespace engine
