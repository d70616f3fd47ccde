#pragma once
// The share sheet: a picture handed to another app.
//
// On the desktop the picture is written as a real PNG into a share folder
// (DataFolder()/"Share" unless given) and opened with the desktop's opener
// (xdg-open), started with the file as its one argument and no shell. The
// result comes back through the request's callback on the calling thread:
// Shared with the opener's name when it was started, NotShared with an
// empty app when the file could not be written or the opener not started.
//
// Game code reaches the sheet through ShareSheet(); the apps choose one with
// SetShareSheet, tests with ScopedShareSheet. Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Texture.h"

namespace platform::os {

enum class ShareResult { Unknown, Shared, NotShared };
std::string_view NameOf(ShareResult result);

struct ShareRequest {
  engine::TexturePtr image;
  std::string fileName;  // e.g. "Image.png"
  std::string subject, text;
  std::function<void(ShareResult, const std::string& selectedApp)> callback;
};

class ShareSheetPort {
 public:
  virtual ~ShareSheetPort() = default;
  virtual void Open(ShareRequest request) = 0;
};

class DesktopShareSheet final : public ShareSheetPort {
 public:
  explicit DesktopShareSheet(std::filesystem::path shareFolder = {}, std::string program = "xdg-open");
  void Open(ShareRequest request) override;
  const std::filesystem::path& lastFile() const { return _lastFile; }  // the PNG last written

 private:
  std::filesystem::path _folder;
  std::string _program;
  std::filesystem::path _lastFile;
};

// For a run without a desktop: the PNG is written as above, and where it
// went goes to the log instead of to an opener. Answers Shared, app "log".
class LoggingShareSheet final : public ShareSheetPort {
 public:
  explicit LoggingShareSheet(std::filesystem::path shareFolder = {}) : _folder(std::move(shareFolder)) {}
  void Open(ShareRequest request) override;

 private:
  std::filesystem::path _folder;
};

// Test double: keeps the requests and answers with a set result.
class RecordingShareSheet final : public ShareSheetPort {
 public:
  explicit RecordingShareSheet(ShareResult answer = ShareResult::Shared, std::string app = "test") :
      _answer(answer), _app(std::move(app)) {}
  void Open(ShareRequest request) override;
  const std::vector<ShareRequest>& requests() const { return _requests; }

 private:
  ShareResult _answer;
  std::string _app;
  std::vector<ShareRequest> _requests;
};

ShareSheetPort& ShareSheet();
void SetShareSheet(std::shared_ptr<ShareSheetPort> sheet);  // nullptr: back to the desktop sheet

class ScopedShareSheet {
 public:
  explicit ScopedShareSheet(std::shared_ptr<ShareSheetPort> sheet);
  ~ScopedShareSheet();
  ScopedShareSheet(const ScopedShareSheet&) = delete;
  ScopedShareSheet& operator=(const ScopedShareSheet&) = delete;

 private:
  std::shared_ptr<ShareSheetPort> _previous;
};

}  // namespace platform::os
