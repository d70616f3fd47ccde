/*
 * Writes a picture to disk as a PNG and hands it on through the sheet installed in one shared
 * slot. The desktop and logging sheets both write through WriteSharedPng, where an empty path
 * means a failure that is already logged; the desktop one then starts its program on the file. The
 * recording sheet writes nothing. Open calls the request's callback, if there is one, before it
 * returns, so callers must be ready for the answer inside the call.
 */
#include "platform/os/Share.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "platform/os/Gallery.h"

extern char** environ;

namespace fs = std::filesystem;

namespace platform::os {

std::string_view NameOf(ShareResult result) {
  switch (result) {
    case ShareResult::Shared: return "Shared";
    case ShareResult::NotShared: return "NotShared";
    case ShareResult::Unknown: break;
  }
  return "Unknown";
}

namespace {

// Writes the request's picture as a PNG into folder; the file, or empty
// (logged) when there is nothing to write or it cannot be written.
fs::path WriteSharedPng(const ShareRequest& request, const fs::path& shareFolder) {
  const std::string name = request.fileName.empty() ? "Image.png" : request.fileName;
  // The name must stay a single entry of the folder: "a/b.png" or ".." would lead elsewhere, so
  // both are refused before any folder is created.
  if (!request.image || name.find('/') != std::string::npos || name == "." || name == "..") {
    engine::LogError("Share: nothing to share (" +
                     (request.image ? "'" + name + "' is not a file name" : std::string("no picture")) + ")");
    return {};
  }
  const fs::path folder = shareFolder.empty() ? DataFolder() / "Share" : shareFolder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::vector<std::uint8_t> png = engine::EncodePng(*request.image);
  std::string error;
  const fs::path file = folder / name;
  if (ec || png.empty()) {
    engine::LogError("Share: cannot write " + file.string() + ": " +
                     (ec ? ec.message() : std::string("the picture could not be encoded")));
    return {};
  }
  if (!WriteFileWhole(file, png, error)) {
    engine::LogError("Share: " + error);
    return {};
  }
  return file;
}

}  // namespace

DesktopShareSheet::DesktopShareSheet(fs::path shareFolder, std::string program) :
    _folder(std::move(shareFolder)), _program(std::move(program)) {}

void DesktopShareSheet::Open(ShareRequest request) {
  auto answer = [&](ShareResult result, const std::string& app) {
    if (request.callback) request.callback(result, app);
  };
  const fs::path file = WriteSharedPng(request, _folder);
  if (file.empty()) {
    answer(ShareResult::NotShared, "");
    return;
  }
  _lastFile = file;
  // An argument vector, never a command line: the path is one word whatever it holds.
  std::string program = _program, argument = file.string();
  // posix_spawnp takes mutable char pointers, so argv points into local copies rather than at
  // _program.
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
#ifdef __EMSCRIPTEN__
  // A page cannot start programs; the browser build's page opens its own.
  (void)argv;
  const int err = ENOSYS;
#else
  const int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
#endif
  // posix_spawnp returns its error number instead of setting errno, so err goes to strerror
  // directly.
  if (err != 0) {
    engine::LogError("Share: cannot start " + _program + " to open " + file.string() + ": " + std::strerror(err));
    answer(ShareResult::NotShared, "");
    return;
  }
  // The child must be waited for or it stays a zombie after it exits; a detached thread does that
  // without holding up the caller. The thread can outlive this call, so it takes pid by value.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  answer(ShareResult::Shared, fs::path(_program).filename().string());
}

void LoggingShareSheet::Open(ShareRequest request) {
  const fs::path file = WriteSharedPng(request, _folder);
  if (!file.empty()) engine::LogInfo("Share: " + file.string() + " is ready to share");
  if (request.callback) request.callback(file.empty() ? ShareResult::NotShared : ShareResult::Shared, file.empty() ? "" : "log");
}

void RecordingShareSheet::Open(ShareRequest request) {
  // Copied out first because the request is moved into the list before the callback runs, so the
  // callback already finds it in requests().
  auto callback = request.callback;
  _requests.push_back(std::move(request));
  if (callback) callback(_answer, _app);
}

namespace {
std::shared_ptr<ShareSheetPort>& Slot() {
  static std::shared_ptr<ShareSheetPort> sheet;
  return sheet;
}
}  // namespace

ShareSheetPort& ShareSheet() {
  auto& slot = Slot();
  if (!slot) slot = std::make_shared<DesktopShareSheet>();
  return *slot;
}

void SetShareSheet(std::shared_ptr<ShareSheetPort> sheet) { Slot() = std::move(sheet); }

// _previous is null when no sheet was in place; putting null back makes the next ShareSheet() call
// create a desktop sheet.
ScopedShareSheet::ScopedShareSheet(std::shared_ptr<ShareSheetPort> sheet) : _previous(Slot()) {
  SetShareSheet(std::move(sheet));
}

ScopedShareSheet::~ScopedShareSheet() { SetShareSheet(std::move(_previous)); }

}  // namespace platform::os
