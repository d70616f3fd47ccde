/*
 * Passes the simulated device's frames on to listeners and keeps the camera picture behind the
 * engine camera's world. Enabling registers with the simulated world and disabling unregisters.
 * The picture is cached between frames and drawn again only when the world's version or the
 * camera's pixel size differs from the last drawing.
 */
#include "platform/ar/ARCameraManager.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Camera.h"
#include "platform/ar/SimulatedWorld.h"

namespace platform::ar {

bool ARCameraManager::TryAcquireLatestCpuImage(XRCpuImage& image) {
  if (!isActiveAndEnabled()) return false;
  return SimulatedWorld::Of(runtime()).TryAcquireLatestCpuImage(image);
}

void ARCameraManager::RaiseFrame(const ARCameraFrameEventArgs& args) {
  SimulatedWorld& world = SimulatedWorld::Of(runtime());
  if (engine::Camera* cam = showBackground ? GetComponent<engine::Camera>() : nullptr) {
    // Redrawn only when the room or the device moved, or the screen changed size.
    if (!_shown || _backgroundVersion != world.version() || _backgroundWidth != cam->pixelWidth() ||
        _backgroundHeight != cam->pixelHeight()) {
      engine::TexturePtr both;
      engine::Rect part;
      // A drawing shared with the CPU image is preferred; it may fill only part of its texture, so
      // its rectangle is kept with it.
      if (world.RenderBackgroundWithCpuImage(*cam, both, part)) {
        _shown = std::move(both);
        _shownUv = part;
      } else {
        // Made once and reused for later drawings.
        if (!_background) _background = std::make_shared<engine::Texture>(0, 0);
        world.RenderBackground(*cam, *_background);
        _shown = _background;
        _shownUv = {0, 0, 1, 1};
      }
      _backgroundVersion = world.version();
      _backgroundWidth = cam->pixelWidth();
      _backgroundHeight = cam->pixelHeight();
    }
    cam->backgroundTexture = _shown;
    cam->backgroundUvRect = _shownUv;
  }
  // Raised last, so listeners already find this frame's background on the camera.
  frameReceived.Invoke(args);
}

void ARCameraManager::OnEnable() { SimulatedWorld::Of(runtime()).Register(this); }

void ARCameraManager::OnDisable() {
  SimulatedWorld::Of(runtime()).Unregister(this);
  // Clears the background only if it is still the one set here; a texture put there by other code
  // stays.
  if (auto* cam = GetComponent<engine::Camera>(); cam && _shown && cam->backgroundTexture == _shown) {
    cam->backgroundTexture = nullptr;  // no frames, no picture
    cam->backgroundUvRect = {0, 0, 1, 1};
  }
  _shown.reset();  // the next frame draws afresh
}

}  // namespace platform::ar
