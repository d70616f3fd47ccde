#pragma once
// One run of the game on a runtime: its preference store, its localization,
// every scene and template, and the first scene.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Runtime.h"
#include "platform/l10n/Localization.h"

namespace kelvorn::content {

void RegisterScenes(engine::Runtime& rt);  // every scene and template of the game

// Owns the runtime, so the scenes go before the services they listen to.
class GameSession {
 public:
  struct Options {
    std::optional<std::filesystem::path> prefsFile;  // none: in memory only
    std::string language = "English";                // until the player chooses
    std::string firstScene = "MenuScene";
    std::function<void(engine::Runtime&)> beforeFirstScene;  // screen size, seed, devices
  };

  explicit GameSession(Options options);  // loads the first scene
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  engine::Runtime& runtime() { return *_runtime; }
  platform::l10n::Localization& localization() { return *_localization; }

 private:
  std::unique_ptr<platform::l10n::Localization> _localization;
  platform::l10n::Localization* _previous = nullptr;
  std::unique_ptr<engine::Runtime> _runtime;  // declared last: destroyed first
};

}  // namespace kelvorn::content
