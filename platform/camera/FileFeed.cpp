#include "platform/camera/FileFeed.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/core/Runtime.h"
#include "engine/render/ImageCodec.h"

namespace platform::camera {
namespace {

bool IsPicture(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

}  // namespace

FileFeed::FileFeed(std::string path, double secondsPerFrame)
    : _path(std::move(path)), _secondsPerFrame(secondsPerFrame > 0 ? secondsPerFrame : 1.0 / 30) {}

bool FileFeed::Scan() {
  namespace fs = std::filesystem;
  _frames.clear();
  std::error_code ec;
  if (fs::is_directory(_path, ec)) {
    for (const auto& e : fs::directory_iterator(_path, ec))
      if (e.is_regular_file(ec) && IsPicture(e.path())) _frames.push_back(e.path().string());
    std::sort(_frames.begin(), _frames.end());
    _still = false;
    if (_frames.empty()) {
      SetError("Camera file feed: no PNG or JPEG pictures in folder " + _path);
      return false;
    }
    return true;
  }
  if (!fs::is_regular_file(_path, ec)) {
    SetError("Camera file feed: no such picture or folder: " + _path);
    return false;
  }
  _frames.push_back(_path);
  _still = true;
  return true;
}

bool FileFeed::OpenSource() { return Scan(); }

bool FileFeed::StartSource() {
  if (!Scan()) return false;
  _next = 0;
  _delivered = false;
  _nextTime = 0;
  return true;
}

bool FileFeed::PullFrame(engine::Texture& texture) {
  if (_still && _delivered) return false;
  auto* rt = engine::Runtime::CurrentOrNull();
  const double now = rt ? rt->time().unscaledTime : 0;
  if (_delivered && rt && now < _nextTime) return false;
  if (!_delivered) _nextTime = now;

  const std::string& file = _frames[_next];
  _next = (_next + 1) % _frames.size();
  _nextTime += _secondsPerFrame;
  auto picture = engine::LoadImageFile(file);  // logs why it failed
  if (!picture) return false;
  if (texture.width() != picture->width() || texture.height() != picture->height() ||
      texture.format() != engine::TextureFormat::RGBA8)
    texture.Reformat(picture->width(), picture->height(), engine::TextureFormat::RGBA8);
  texture.ReadPixels(*picture, 0, 0, picture->width(), picture->height(), 0, 0);
  _delivered = true;
  return true;
}

}  // namespace platform::camera
