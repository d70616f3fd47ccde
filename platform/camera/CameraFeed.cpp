#include "platform/camera/CameraFeed.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace platform::camera {

// The stage hook reaches the feed through this anchor, which the feed clears
// when it goes: a hook still in a raise's snapshot then does nothing.
struct FrameFeed::HookAnchor {
  FrameFeed* feed;
};

FrameFeed::FrameFeed()
    : _texture(std::make_shared<engine::Texture>(kUnstartedSide, kUnstartedSide)),
      _anchor(std::make_shared<HookAnchor>(HookAnchor{this})) {
  _texture->Fill(engine::Color::Black());
}

FrameFeed::~FrameFeed() {
  _anchor->feed = nullptr;
  Unhook();
  // A source's StopSource is its own business (its destructor); here only the hook goes.
}

bool FrameFeed::Open(bool nativeCamera, Facing facing) {
  _nativeCamera = nativeCamera;
  _facing = facing;
  _error.clear();
  return OpenSource();
}

void FrameFeed::Play() {
  if (_playing) return;
  _error.clear();
  if (!StartSource()) return;
  _playing = true;
  _hasPicture = false;
  Hook();
}

void FrameFeed::Stop() {
  if (!_playing) return;
  StopSource();
  _playing = false;
  _hasPicture = false;
  Unhook();
}

bool FrameFeed::SwitchTo(Facing facing) {
  _facing = facing;
  if (!_playing) return true;
  StopSource();
  _playing = false;
  _hasPicture = false;
  _error.clear();
  if (!StartSource()) {
    Unhook();
    return false;
  }
  _playing = true;
  return true;
}

std::vector<engine::Color> FrameFeed::GetPixels(int x, int y, int w, int h) const {
  return _texture->GetPixels(x, y, w, h);
}

void FrameFeed::GetPixelsInto(int x, int y, int w, int h, std::vector<engine::Color>& out) const {
  _texture->GetPixels(x, y, w, h, out);
}

std::optional<std::size_t> FrameFeed::GetPixelBytes(int x, int y, int w, int h, std::span<std::uint8_t> out) const {
  return _texture->GetPixelBytes(x, y, w, h, out);
}

void FrameFeed::Pump() {
  if (!_playing) return;
  if (!PullFrame(*_texture)) return;
  _texture->Apply();
  if (_hasPicture) return;
  _hasPicture = true;
  started.Invoke();  // last: a listener may stop or even release this feed
}

void FrameFeed::SetError(std::string message) {
  _error = std::move(message);
  engine::LogError(_error);
}

void FrameFeed::Hook() {
  if (_runtime) return;
  _runtime = engine::Runtime::CurrentOrNull();
  if (!_runtime) return;  // no runtime: the owner pumps
  std::weak_ptr<HookAnchor> anchor = _anchor;
  _hookToken = _runtime->AddStageHook(engine::Stage::DeviceUpdate, [anchor] {
    if (auto a = anchor.lock(); a && a->feed) a->feed->Pump();
  });
}

void FrameFeed::Unhook() {
  // A runtime that has already gone took its hooks with it.
  if (_runtime && engine::Runtime::CurrentOrNull() == _runtime)
    _runtime->RemoveStageHook(engine::Stage::DeviceUpdate, _hookToken);
  _runtime = nullptr;
  _hookToken = 0;
}

}  // namespace platform::camera
