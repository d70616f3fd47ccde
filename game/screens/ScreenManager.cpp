/*
 * Turns each show request into a record and runs it through ShowStep: load the record's scene if
 * it is not the active one, find the screen by type, store the shared data, update the back stack,
 * hide the old screen and show the new one. The dictionary is rebuilt after each successful load,
 * while the active record and the back stack carry over, so going back can cross scenes.
 */
#include "game/screens/ScreenManager.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace kelvorn {

void ScreenManager::OnAwake() {
  FindScreensInCurrentScene();
  if (!startScreen) {
    engine::LogError("Starting Screen is not set!");
    return;
  }
  auto* scene = runtime().activeScene();
  _activeSceneName = scene ? std::optional<std::string>(scene->name()) : std::nullopt;
  _sceneLoadedToken = runtime().sceneLoaded.AddListener(
      [this](engine::SceneInfo s, engine::LoadSceneMode m) { OnSceneLoaded(s, m); });
  _activeSceneChangedToken = runtime().activeSceneChanged.AddListener(
      [this](engine::SceneInfo o, engine::SceneInfo n) { OnActiveSceneChanged(o, n); });
  const ScreenScript& first = *startScreen;  // typeid of the object, not of a call
  ShowScreen(typeid(first), std::shared_ptr<SharedData>(), startScreenKeepOnStack, false);
}

// A duplicate that never woke holds zero tokens and skips both removals; the base call then clears
// the instance only if it is this one.
void ScreenManager::OnDestroy() {
  if (_sceneLoadedToken) runtime().sceneLoaded.RemoveListener(_sceneLoadedToken);
  if (_activeSceneChangedToken) runtime().activeSceneChanged.RemoveListener(_activeSceneChangedToken);
  _sceneLoadedToken = _activeSceneChangedToken = 0;
  PersistentSingleton<ScreenManager>::OnDestroy();
}

void ScreenManager::FindScreensInCurrentScene() {
  _screensDictionary.clear();
  for (ScreenScript* screen : runtime().FindObjectsOfType<ScreenScript>(true)) {
    // The dynamic type is the key, so a scene may hold only one screen of each concrete class.
    std::type_index type = typeid(*screen);
    if (_screensDictionary.contains(type))
      throw std::invalid_argument("An item with the same key has already been added. Key: " + TypeName(type));
    _screensDictionary.emplace(type, engine::Ref<ScreenScript>(screen));
    // Every screen starts switched off; ShowStep then activates the requested one.
    screen->object().SetActive(false);
  }
}

ScreenScript* ScreenManager::ActiveScreen() const {
  if (!_activeScreenData) return nullptr;
  auto it = _screensDictionary.find(_activeScreenData->ScreenType);
  return it == _screensDictionary.end() ? nullptr : it->second.get();
}

void ScreenManager::ShowScreen(std::type_index type, std::shared_ptr<SharedData> sharedData, bool keepOnStack,
                               bool clearStack) {
  // Uses the active scene's name, so the record normally needs no load now but still leads back to
  // this scene later.
  ShowScreen(std::make_shared<ScreenData>(type, _activeSceneName, std::move(sharedData), keepOnStack, clearStack));
}

void ScreenManager::ShowScreen(std::type_index type, std::optional<std::string> sceneName,
                               std::shared_ptr<SharedData> sharedData, bool keepOnStack, bool clearStack) {
  ShowScreen(std::make_shared<ScreenData>(type, std::move(sceneName), std::move(sharedData), keepOnStack, clearStack));
}

void ScreenManager::ShowScreen(ScreenDataPtr record) { StartRoutine(ShowStep(std::move(record))); }

// The record is taken by value so that the coroutine keeps it alive across its suspensions.
engine::Routine ScreenManager::ShowStep(ScreenDataPtr record) {
  // A request made during a scene load is dropped, not queued.
  if (_isSceneLoadInProgress || !record) co_return;

  if (record->SceneName() != _activeSceneName) {
    _isSceneLoadInProgress = true;
    // Carries the outcome out of the nested routine; still empty afterwards means success.
    auto error = std::make_shared<std::string>();
    co_await LoadSceneAsync(
        record->SceneName().value_or(""), engine::LoadSceneMode::Single, [](float) {},
        [this] {
          _isSceneLoadInProgress = false;
          FindScreensInCurrentScene();
        },
        error);
    if (!error->empty()) {
      // Navigation must not stay locked after a failed load: the current
      // screen stays and later requests are served again. The runtime has
      // already written the error to the error log.
      _isSceneLoadInProgress = false;
      co_return;
    }
  }

  // Looked up only after a load, which rebuilds the dictionary. An unknown type ends here with the
  // shared data and stack untouched.
  auto it = _screensDictionary.find(record->ScreenType);
  if (it == _screensDictionary.end() || !it->second) co_return;
  engine::Ref<ScreenScript> screen = it->second;

  _sharedData = record->Data;
  // Cleared before the push below, so the outgoing record can still land on the empty stack: with
  // [A] stacked and B active and kept, a clearing request for C leaves [B].
  if (record->ClearStack) _screenDataList.clear();

  if (_activeScreenData) {
    if (_activeScreenData->ScreenType == record->ScreenType) co_return;
    if (_activeScreenData->KeepOnStack) _screenDataList.push_back(_activeScreenData);
    // After a scene change the old type may be gone from the dictionary, and then there is nothing
    // to hide.
    auto old = _screensDictionary.find(_activeScreenData->ScreenType);
    if (old != _screensDictionary.end() && old->second) old->second->Hide();
  }
  _activeScreenData = record;
  // Tested again because the old screen's OnHide has run since the lookup.
  if (screen) screen->Show();
}

engine::Routine ScreenManager::LoadSceneAsync(std::string sceneName, engine::LoadSceneMode mode,
                                              std::function<void(float)> onProgress,
                                              std::function<void()> onComplete,
                                              std::shared_ptr<std::string> error) {
  auto op = runtime().LoadSceneAsync(sceneName, mode);
  while (!op->isDone) {
    if (onProgress) onProgress(op->progress);
    co_await engine::NextFrame{};
  }
  if (op->failed()) {
    *error = op->error;
    co_return;
  }
  if (onProgress) onProgress(1.0f);
  if (onComplete) onComplete();
}

void ScreenManager::OnSceneLoaded(const engine::SceneInfo&, engine::LoadSceneMode) {}

void ScreenManager::OnActiveSceneChanged(const engine::SceneInfo&, const engine::SceneInfo& newScene) {
  _activeSceneName = newScene.name;
}

void ScreenManager::BackToPreviousScreen() {
  if (_screenDataList.empty()) return;
  // Keeps the screen being left off the stack: with [A] stacked and B active, going back shows A
  // and leaves the stack empty.
  if (_activeScreenData) _activeScreenData->KeepOnStack = false;
  auto record = _screenDataList.back();
  _screenDataList.pop_back();
  ShowScreen(std::move(record));
}

void ScreenManager::SetNewScreenStack(std::vector<ScreenDataPtr> newStack) {
  _screenDataList.clear();
  for (auto& r : newStack) _screenDataList.push_back(std::move(r));
}

}  // namespace kelvorn
