#pragma once
// The plain device camera of the scan screen on phones without AR: opens the
// camera feed, shows its live picture in a preview widget kept at the feed's
// aspect ratio, mirrors the preview for the front camera.
//
// Starts disabled or inactive; the scan screen switches it on. The feed is
// owned here: destroying the component (a scene change) stops the camera.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"
#include "platform/camera/CameraFeed.h"

namespace kelvorn {

enum class CameraMode : std::int32_t {
  Rear = 0,
  Front = 1,
  None = 2,
};
std::string ToString(CameraMode mode);  // "Rear"; another value: its number

class CustomDeviceCameraController : public engine::Component {
  platform::camera::CameraFeedPtr webcam;  // the device camera feed; read through dWebCam()

 public:
  /* AUTHORED */
  engine::Ref<engine::ui::RawImage> previewImage;                // shows the live picture; required
  engine::Color previewImageStartColor = engine::Color::White(); // preview colour until the feed has started
  engine::Ref<engine::ui::AspectRatioFitter> previewAspectFitter;
  bool isUseNativeCamera = true;                                 // passed to the feed when it is opened
  CameraMode cameraMode = CameraMode::Rear;
  bool isTorchOn = false;                                        // torch last switched on

  /* STATE */
  const platform::camera::CameraFeedPtr& dWebCam() const { return webcam; }  // null until the first frame
  bool isPlaying() const { return webcam && webcam->isPlaying(); }

  /* CONTROLS */
  void StartWork();    // plays the feed
  void StopWork();     // stops a playing feed; clears the preview's texture
  void tapFocus();     // focus once
  void swithCamera();  // rear -> front, front or none -> rear
  void toggleTorch();

 protected:
  void Start() override;      // opens the camera
  void OnDestroy() override;  // stops it

 private:
  void PreviewStart();  // the feed has (re)started

  engine::ListenerToken _startedToken = 0;
};

}  // namespace kelvorn
