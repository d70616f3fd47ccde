/*
 * Drives a device camera feed and shows it in a preview image. Start opens the feed and begins
 * playback; the feed's started event then leads to PreviewStart, which attaches the texture and
 * sets the aspect ratio and scale. If Start finds no preview image or gets no feed, webcam stays
 * null and the controls skip their camera calls.
 */
#include "game/qr/CustomDeviceCameraController.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "platform/camera/FeedFactory.h"

namespace kelvorn {

std::string ToString(CameraMode mode) {
  switch (mode) {
    case CameraMode::Rear: return "Rear";
    case CameraMode::Front: return "Front";
    case CameraMode::None: return "None";
  }
  // Reached for a value outside the enumerators, which the fixed underlying type allows: 7 gives
  // "7".
  return std::to_string(static_cast<std::int32_t>(mode));
}

namespace {

platform::camera::Facing FacingOf(CameraMode mode) {
  return mode == CameraMode::Front ? platform::camera::Facing::Front : platform::camera::Facing::Rear;
}

}  // namespace

void CustomDeviceCameraController::Start() {
  if (!previewImage) {
    engine::LogError("Error: Preview Image Can't Be Null ");
    return;
  }
  webcam = platform::camera::CreateDeviceFeed();
  if (!webcam) return;  // the provider logged why
  webcam->Open(isUseNativeCamera, FacingOf(cameraMode));
  // Subscribed before Play, so a start signalled during that call is not missed.
  _startedToken = webcam->started.AddListener([this] { PreviewStart(); });
  previewImage->color = previewImageStartColor;
  webcam->Play();
}

void CustomDeviceCameraController::OnDestroy() {
  if (!webcam) return;
  // The listener captures this, so it is removed before the feed is stopped and the component
  // goes.
  webcam->started.RemoveListener(_startedToken);
  webcam->Stop();
  webcam.reset();
}

void CustomDeviceCameraController::PreviewStart() {
  if (!previewImage || !webcam) return;
  previewImage->color = engine::Color::White();
  previewImage->texture = webcam->texture();
  // The casts avoid integer division: 1280 by 720 gives about 1.78, not 1.
  if (previewAspectFitter)
    previewAspectFitter->aspectRatio = static_cast<float>(webcam->width()) / static_cast<float>(webcam->height());
  engine::SceneObject& rect = previewImage->object();
  engine::Vec3 scale = rect.localScale();
  scale.x = cameraMode == CameraMode::Front ? -scale.x : std::fabs(scale.x);
  rect.SetLocalScale(scale);
}

void CustomDeviceCameraController::StartWork() {
  if (webcam) webcam->Play();
}

void CustomDeviceCameraController::StopWork() {
  // isPlaying also tests webcam for null, so the dereference needs no check of its own.
  if (isPlaying()) webcam->Stop();
  if (previewImage) previewImage->texture = nullptr;
}

void CustomDeviceCameraController::tapFocus() {
  if (webcam) webcam->Focus();
}

void CustomDeviceCameraController::swithCamera() {
  cameraMode = cameraMode == CameraMode::Rear ? CameraMode::Front : CameraMode::Rear;
  if (webcam) webcam->SwitchTo(FacingOf(cameraMode));
}

void CustomDeviceCameraController::toggleTorch() {
  isTorchOn = !isTorchOn;
  if (webcam) webcam->SetTorch(isTorchOn);
}

}  // namespace kelvorn
