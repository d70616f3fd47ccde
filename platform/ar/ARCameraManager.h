#pragma once
// The AR camera: one frame event per runtime frame while the session tracks
// and this manager is enabled, raised in the device-update stage; the CPU
// image of the newest frame. When its object has an engine camera it also
// puts the camera picture behind that camera's world (showBackground),
// setting the camera's background texture and the part of it shown.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render/Texture.h"
#include "platform/ar/XRCpuImage.h"

namespace platform::ar {

struct ARCameraFrameEventArgs {
  double timestamp = 0;     // seconds, the runtime's unscaled time
  long long frameCount = 0; // the runtime frame it came in
};

class ARCameraManager : public engine::Component {
 public:
  engine::Event<ARCameraFrameEventArgs> frameReceived;
  bool showBackground = true;  // draw the camera picture as the object's camera background

  // The newest frame's CPU image; false (image untouched) when there is none.
  // The caller disposes it.
  bool TryAcquireLatestCpuImage(XRCpuImage& image);

  void RaiseFrame(const ARCameraFrameEventArgs& args);  // by the simulated device, once a frame

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::TexturePtr _background;  // the screen's picture drawn alone
  engine::TexturePtr _shown;       // what the camera shows: _background or a drawing shared with the CPU image
  engine::Rect _shownUv{0, 0, 1, 1};
  std::uint64_t _backgroundVersion = 0;
  int _backgroundWidth = 0, _backgroundHeight = 0;  // the camera's pixel size it was drawn for
};

}  // namespace platform::ar
