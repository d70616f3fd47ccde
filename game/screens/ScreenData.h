#pragma once
// A navigation record: which screen, in which scene, with what data, and how
// it treats the back stack.

#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "game/screens/SharedData.h"

namespace kelvorn {

class ScreenData {
 public:
  ScreenData(std::type_index screenType, std::optional<std::string> sceneName,
             std::shared_ptr<SharedData> sharedData, bool keepOnStack, bool clearStack)
      : KeepOnStack(keepOnStack),
        ClearStack(clearStack),
        ScreenType(screenType),
        Data(std::move(sharedData)),
        _sceneName(std::move(sceneName)) {}

  bool KeepOnStack;        // pushed on the back stack when another screen replaces it
  bool ClearStack;         // empties the back stack when shown
  std::type_index ScreenType;
  std::shared_ptr<SharedData> Data;  // handed to the screen when shown; may be null
  const std::optional<std::string>& SceneName() const { return _sceneName; }

 private:
  std::optional<std::string> _sceneName;
};

using ScreenDataPtr = std::shared_ptr<ScreenData>;

}  // namespace kelvorn
