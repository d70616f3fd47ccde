#pragma once
// The one screen manager: owns the screens of the loaded scene, shows one at
// a time, keeps the back stack, switches scenes for screens that live in
// another scene and hands the shared data of a request to the screen shown.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/screens/ScreenData.h"
#include "game/screens/ScreenScript.h"
#include "game/screens/SharedData.h"
#include "game/screens/Singleton.h"

namespace kelvorn {

class ScreenManager : public PersistentSingleton<ScreenManager> {
 public:
  /* AUTHORED */
  engine::Ref<ScreenScript> startScreen;  // shown at start
  bool startScreenKeepOnStack = false;    // KeepOnStack of the start screen's record

  /* REQUESTS */
  template <typename T>
  void ShowScreen(bool keepOnStack = true, bool clearStack = false) {
    ShowScreen(typeid(T), std::shared_ptr<SharedData>(), keepOnStack, clearStack);
  }
  template <typename T>
  void ShowScreen(std::shared_ptr<SharedData> sharedData, bool keepOnStack = true, bool clearStack = false) {
    ShowScreen(typeid(T), std::move(sharedData), keepOnStack, clearStack);
  }
  template <typename T>
  void ShowScreen(const std::string& sceneName, std::shared_ptr<SharedData> sharedData = nullptr,
                  bool keepOnStack = true, bool clearStack = false) {
    ShowScreen(typeid(T), std::optional<std::string>(sceneName), std::move(sharedData), keepOnStack, clearStack);
  }
  template <typename T>  // a literal scene name must not turn into the bool overload
  void ShowScreen(const char* sceneName, std::shared_ptr<SharedData> sharedData = nullptr,
                  bool keepOnStack = true, bool clearStack = false) {
    ShowScreen<T>(std::string(sceneName), std::move(sharedData), keepOnStack, clearStack);
  }

  void BackToPreviousScreen();                           // pops the top record and shows it
  void SetNewScreenStack(std::vector<ScreenDataPtr> newStack);  // bottom first
  std::shared_ptr<SharedData> GetSharedData() const { return _sharedData; }

  /* STATE, for dumps and tests */
  const std::vector<ScreenDataPtr>& screenDataList() const { return _screenDataList; }
  ScreenDataPtr activeScreenData() const { return _activeScreenData; }
  const std::optional<std::string>& activeSceneName() const { return _activeSceneName; }
  bool isSceneLoadInProgress() const { return _isSceneLoadInProgress; }
  ScreenScript* ActiveScreen() const;  // the screen of the active record, if alive

  /* INTERNAL (public so that authored code and tests can drive a step) */
  void FindScreensInCurrentScene();
  void ShowScreen(std::type_index type, std::shared_ptr<SharedData> sharedData, bool keepOnStack = true,
                  bool clearStack = false);
  void ShowScreen(std::type_index type, std::optional<std::string> sceneName,
                  std::shared_ptr<SharedData> sharedData, bool keepOnStack = true, bool clearStack = false);
  void ShowScreen(ScreenDataPtr record);  // the asynchronous show step

 protected:
  void OnAwake() override;
  void OnDestroy() override;

 private:
  engine::Routine ShowStep(ScreenDataPtr record);
  engine::Routine LoadSceneAsync(std::string sceneName, engine::LoadSceneMode mode,
                                 std::function<void(float)> onProgress, std::function<void()> onComplete,
                                 std::shared_ptr<std::string> error);
  void OnSceneLoaded(const engine::SceneInfo& scene, engine::LoadSceneMode mode);
  void OnActiveSceneChanged(const engine::SceneInfo& oldScene, const engine::SceneInfo& newScene);

  std::optional<std::string> _activeSceneName;
  ScreenDataPtr _activeScreenData;
  std::vector<ScreenDataPtr> _screenDataList;
  std::map<std::type_index, engine::Ref<ScreenScript>> _screensDictionary;
  std::shared_ptr<SharedData> _sharedData;
  bool _isSceneLoadInProgress = false;
  engine::ListenerToken _sceneLoadedToken = 0;
  engine::ListenerToken _activeSceneChangedToken = 0;
};

}  // namespace kelvorn
