#include "platform/os/WebBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace platform::os {

namespace {

// "Browser: opening KodyQRKelvorn.zip (https://...)": what opens, then where.
std::string Opening(const std::string& address) {
  const auto slash = address.find_last_of('/');
  const std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
  return "Browser: opening " + name + " (" + address + ")";
}

}  // namespace

bool IsOpenableAddress(std::string_view address) {
  if (!address.starts_with("https://") && !address.starts_with("file://")) return false;
  for (unsigned char c : address)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

SystemWebBrowser::SystemWebBrowser(std::string program) : _program(std::move(program)) {}

bool SystemWebBrowser::OpenUrl(const std::string& address) {
  if (!IsOpenableAddress(address)) {
    engine::LogError("Browser: not opening '" + address + "': only https:// and file:// addresses are opened");
    return false;
  }
  // An argument vector, never a command line: the address is one word whatever it holds.
  std::string program = _program, argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
#ifdef __EMSCRIPTEN__
  // A page cannot start programs; the browser build's page opens its own.
  (void)argv;
  const int err = ENOSYS;
#else
  const int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
#endif
  if (err != 0) {
    engine::LogError("Browser: cannot start " + _program + " to open " + address + ": " + std::strerror(err));
    return false;
  }
  engine::LogInfo(Opening(address));
  // The opener returns at once on most desktops; it is reaped off the main thread either way.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool LoggingWebBrowser::OpenUrl(const std::string& address) {
  if (!IsOpenableAddress(address)) {
    engine::LogError("Browser: not opening '" + address + "': only https:// and file:// addresses are opened");
    return false;
  }
  engine::LogInfo(Opening(address));
  return true;
}

bool RecordingWebBrowser::OpenUrl(const std::string& address) {
  _opened.push_back(address);
  return true;
}

namespace {
std::shared_ptr<WebBrowser>& Slot() {
  static std::shared_ptr<WebBrowser> browser;
  return browser;
}
}  // namespace

WebBrowser& Browser() {
  auto& slot = Slot();
  if (!slot) slot = std::make_shared<SystemWebBrowser>();
  return *slot;
}

void SetBrowser(std::shared_ptr<WebBrowser> browser) { Slot() = std::move(browser); }

ScopedBrowser::ScopedBrowser(std::shared_ptr<WebBrowser> browser) : _previous(Slot()) { SetBrowser(std::move(browser)); }

ScopedBrowser::~ScopedBrowser() { SetBrowser(std::move(_previous)); }

}  // namespace platform::os
