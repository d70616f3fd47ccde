#pragma once
// The device camera feed port: a live picture from a camera, as a texture the
// UI can show and as float colours for the QR decoders.
//
// Rules every feed keeps:
//  - width and height are 16 x 16 until the feed has started (as phone
//    cameras report), and again after Stop;
//  - `started` is raised on the main thread, from the runtime's device-update
//    stage, once the first picture of each start or restart is in the texture;
//  - the texture and the pixel read keep the bottom row first;
//  - a feed that cannot run says why in error() and the error log, and
//    isPlaying stays false; it never throws from these calls.
// Main thread only, like every engine service.
//
// Index: CameraFeed (the interface), FrameFeed (the shared base of the real
// sources and the test double).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {
class Runtime;
}

namespace platform::camera {

enum class Facing { Rear, Front };

class CameraFeed {
 public:
  virtual ~CameraFeed() = default;

  virtual bool Open(bool nativeCamera, Facing facing) = 0;  // choose the camera; false when it cannot be used
  virtual void Play() = 0;                                  // start (or resume) the picture
  virtual void Stop() = 0;                                  // stop; the size goes back to 16 x 16
  virtual bool isPlaying() const = 0;                       // playing, whether or not a picture came yet
  virtual int width() const = 0;                            // pixels; 16 until started
  virtual int height() const = 0;
  virtual engine::TexturePtr texture() const = 0;           // the live picture; the same object for the feed's life
  // Float colours of a rectangle in the texture's row order (bottom first),
  // clamped to the picture.
  virtual std::vector<engine::Color> GetPixels(int x, int y, int w, int h) const = 0;
  // The same into out, reusing its storage.
  virtual void GetPixelsInto(int x, int y, int w, int h, std::vector<engine::Color>& out) const {
    out = GetPixels(x, y, w, h);
  }
  // The same rectangle as the picture's own bytes, RGBA 4 a pixel, with no
  // float colour made (the camera samples' fast path; see
  // Texture::GetPixelBytes). The pixel count, 0 when out is too small, or
  // nullopt for a feed that can only give colours.
  virtual std::optional<std::size_t> GetPixelBytes(int, int, int, int, std::span<std::uint8_t>) const {
    return std::nullopt;
  }
  virtual bool Focus() = 0;                                 // focus once (a tap); false when unsupported
  virtual bool SetTorch(bool on) = 0;                       // false when there is no torch
  virtual bool SwitchTo(Facing facing) = 0;                 // use that camera; restarts a playing feed
  virtual Facing facing() const = 0;
  virtual const std::string& error() const = 0;             // why the feed last failed; empty when fine

  engine::Event<> started;  // after each start or restart, on the main thread
};

using CameraFeedPtr = std::shared_ptr<CameraFeed>;

// The frame plumbing shared by every source: the live texture, the 16 x 16
// rule and the started notification. A source says how to start and stop
// and writes its newest picture into the texture when asked.
class FrameFeed : public CameraFeed {
 public:
  FrameFeed();
  ~FrameFeed() override;

  bool Open(bool nativeCamera, Facing facing) override;
  void Play() override;
  void Stop() override;
  bool isPlaying() const override { return _playing; }
  int width() const override { return _hasPicture ? _texture->width() : kUnstartedSide; }
  int height() const override { return _hasPicture ? _texture->height() : kUnstartedSide; }
  engine::TexturePtr texture() const override { return _texture; }
  std::vector<engine::Color> GetPixels(int x, int y, int w, int h) const override;
  void GetPixelsInto(int x, int y, int w, int h, std::vector<engine::Color>& out) const override;
  std::optional<std::size_t> GetPixelBytes(int x, int y, int w, int h, std::span<std::uint8_t> out) const override;
  bool Focus() override { return false; }
  bool SetTorch(bool) override { return false; }
  bool SwitchTo(Facing facing) override;
  Facing facing() const override { return _facing; }
  const std::string& error() const override { return _error; }

  bool nativeCamera() const { return _nativeCamera; }
  // Takes the newest picture and raises `started` when due. The runtime's
  // device-update stage calls this while the feed plays; a program without a
  // runtime (a benchmark) calls it itself.
  void Pump();

  static constexpr int kUnstartedSide = 16;

 protected:
  virtual bool OpenSource() { return true; }  // check the camera; SetError and false when unusable
  virtual bool StartSource() = 0;             // begin delivering pictures; SetError and false on failure
  virtual void StopSource() = 0;
  // Main thread: write the newest picture into texture (resizing it as need
  // be, rows bottom first) and return true, or false when there is nothing new.
  virtual bool PullFrame(engine::Texture& texture) = 0;
  void SetError(std::string message);         // remembered and written to the error log

 private:
  struct HookAnchor;
  void Hook();
  void Unhook();

  engine::TexturePtr _texture;
  bool _playing = false;
  bool _hasPicture = false;  // a picture of the current start is in the texture
  bool _nativeCamera = true;
  Facing _facing = Facing::Rear;
  std::string _error;
  engine::Runtime* _runtime = nullptr;
  std::uint64_t _hookToken = 0;
  std::shared_ptr<HookAnchor> _anchor;
};

}  // namespace platform::camera
