#pragma once
// engine::Application: what the game asks of the app that runs it: the
// target frame rate, the product name and the read-only media folder of the
// install (videos and pages shipped with the game).
//
// The target frame rate belongs to one runtime; the app reads it each frame
// (a headless run takes its frame times from its caller and only reports it).
//
// Media folder: SetMediaFolder, else KELVORN_MEDIA_DIR, else "Media" in the
// resource store's asset folder.

#include <filesystem>
#include <string_view>

#include "engine/core/Runtime.h"

namespace engine {

namespace detail {
template <typename T>
T& ServiceOf(Runtime&, Stage);
}

class Application {
 public:
  static Application& Of(Runtime& runtime);  // made on first use
  static Application& Current();             // Of(Runtime::Current())

  static constexpr std::string_view productName = "Kelvorn AR";

  int targetFrameRate() const { return _targetFrameRate; }  // -1: the app's own choice
  void SetTargetFrameRate(int fps) { _targetFrameRate = fps > 0 ? fps : -1; }

  static std::filesystem::path mediaFolder();
  static void SetMediaFolder(std::filesystem::path folder);  // empty: back to the default

 private:
  template <typename T>
  friend T& detail::ServiceOf(Runtime&, Stage);
  explicit Application(Runtime&) {}
  void RunStage() {}

  int _targetFrameRate = -1;
};

}  // namespace engine
