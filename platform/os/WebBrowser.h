#pragma once
// Opening a web address in the system browser.
//
// The desktop's opener (xdg-open) is started with the address as its one
// argument, without a shell, so nothing in an address is ever read as a
// command. Only https:// and file:// addresses are opened, and none that
// could pass for an option or that holds control characters.
//
// Game code reaches the browser through Browser(); the apps choose one with
// SetBrowser (the headless simulator logs the address instead), tests with
// ScopedBrowser and a RecordingWebBrowser. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

class WebBrowser {
 public:
  virtual ~WebBrowser() = default;
  // Opens address; false (with an error in the log) when it cannot.
  virtual bool OpenUrl(const std::string& address) = 0;
};

// The system browser through the desktop's opener program.
class SystemWebBrowser final : public WebBrowser {
 public:
  explicit SystemWebBrowser(std::string program = "xdg-open");  // looked up on PATH unless a path
  bool OpenUrl(const std::string& address) override;

 private:
  std::string _program;
};

// For a run without a desktop: the address goes to the log.
class LoggingWebBrowser final : public WebBrowser {
 public:
  bool OpenUrl(const std::string& address) override;
};

// Test double: keeps the addresses it was asked to open.
class RecordingWebBrowser final : public WebBrowser {
 public:
  bool OpenUrl(const std::string& address) override;
  const std::vector<std::string>& opened() const { return _opened; }

 private:
  std::vector<std::string> _opened;
};

// https:// or file://, no control characters, no leading '-'.
bool IsOpenableAddress(std::string_view address);

// The process-wide browser; the system one until SetBrowser says otherwise.
WebBrowser& Browser();
void SetBrowser(std::shared_ptr<WebBrowser> browser);  // nullptr: back to the system browser

class ScopedBrowser {
 public:
  explicit ScopedBrowser(std::shared_ptr<WebBrowser> browser);
  ~ScopedBrowser();
  ScopedBrowser(const ScopedBrowser&) = delete;
  ScopedBrowser& operator=(const ScopedBrowser&) = delete;

 private:
  std::shared_ptr<WebBrowser> _previous;
};

}  // namespace platform::os
