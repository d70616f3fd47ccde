/*
 * Hands out the per-runtime Application and resolves the media folder, which is shared by the
 * whole process and guarded by one mutex.
 */
#include "engine/app/Application.h"

#include <cstdlib>
#include <mutex>

#include "engine/input/RuntimeService.h"
#include "engine/resources/Resources.h"

namespace engine {

namespace {
std::mutex& FolderMutex() {
  static std::mutex m;
  return m;
}
std::filesystem::path& FolderSlot() {
  static std::filesystem::path p;
  return p;
}
}  // namespace

Application& Application::Of(Runtime& runtime) { return detail::ServiceOf<Application>(runtime, Stage::DeviceUpdate); }

Application& Application::Current() { return Of(Runtime::Current()); }

std::filesystem::path Application::mediaFolder() {
  {
    std::lock_guard lock(FolderMutex());
    // Copied out while the lock is held. An empty slot counts as not set, so the environment
    // variable is tried next; an empty variable is skipped too.
    if (!FolderSlot().empty()) return FolderSlot();
  }
  if (const char* env = std::getenv("KELVORN_MEDIA_DIR"); env && *env) return env;
  return Resources::assetRoot() / "Media";
}

void Application::SetMediaFolder(std::filesystem::path folder) {
  std::lock_guard lock(FolderMutex());
  FolderSlot() = std::move(folder);
}

}  // namespace engine
