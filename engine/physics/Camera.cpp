/*
 * Picks the main camera and converts points between world, camera, viewport and pixel space. A
 * world point is moved into camera space, divided by its depth to reach the viewport, then scaled
 * to pixels; the way back multiplies by the depth again. Both directions and the rays share the
 * same half-angle tangent and aspect, so their formulas must change together.
 */
#include "engine/physics/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/render/Screen.h"

namespace engine {
namespace {
// The scale of the camera's object does not change what it sees.
float TanHalfFov(float fov) { return std::tan(fov * 0.5f * kDeg2Rad); }
}  // namespace

Camera* Camera::main() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? main(*rt) : nullptr;
}

Camera* Camera::main(const Runtime& rt) {
  // With several candidates, the order in which the runtime returns the tagged objects decides
  // which one wins.
  for (SceneObject* o : rt.FindObjectsWithTag(kMainCameraTag))
    for (Camera* c : o->GetComponents<Camera>())
      if (c->isActiveAndEnabled()) return c;
  return nullptr;
}

// At least 1, so that a texture reporting size 0 cannot cause a division by zero in aspect() or
// the pixel conversions.
int Camera::pixelWidth() const { return targetTexture ? std::max(1, targetTexture->width()) : Screen::width(); }
int Camera::pixelHeight() const { return targetTexture ? std::max(1, targetTexture->height()) : Screen::height(); }

Vec3 Camera::WorldToCameraPoint(Vec3 world) const {
  return object().rotation().Inverse() * (world - object().position());
}

Vec3 Camera::CameraToWorldPoint(Vec3 local) const { return object().position() + object().rotation() * local; }

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  const Vec3 p = WorldToCameraPoint(world);
  const float t = TanHalfFov(fieldOfView);
  // Points in the camera's own plane have no image; keep the result finite.
  const float z = std::fabs(p.z) < 1e-6f ? (p.z < 0 ? -1e-6f : 1e-6f) : p.z;
  // The depth returned is the true p.z, not the adjusted divisor. At 60 degrees t is 0.577, so a
  // point 10 ahead and 5.77 up lands at y = 1, the top edge.
  return {0.5f + p.x / (z * t * aspect()) * 0.5f, 0.5f + p.y / (z * t) * 0.5f, p.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::ScreenToViewportPoint(Vec3 s) const {
  return {s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  const Vec3 v = ScreenToViewportPoint(screen);
  const float t = TanHalfFov(fieldOfView);
  // Undoes the perspective divide, so z must be a real depth: with z = 0 every pixel maps to the
  // camera's own position.
  const Vec3 local{(v.x * 2 - 1) * t * aspect() * screen.z, (v.y * 2 - 1) * t * screen.z, screen.z};
  return CameraToWorldPoint(local);
}

Ray Camera::ViewportPointToRay(Vec2 v) const {
  const float t = TanHalfFov(fieldOfView);
  // Direction in camera space with unit depth; the ray starts where it meets the near plane.
  const Vec3 local{(v.x * 2 - 1) * t * aspect(), (v.y * 2 - 1) * t, 1};
  const Quat q = object().rotation();
  // local has z = 1, so scaling it by nearClipPlane lands exactly on the near plane, also off
  // centre. Distances along the ray therefore count from that plane, not from the camera.
  return {object().position() + q * (local * nearClipPlane), (q * local).Normalized()};
}

Ray Camera::ScreenPointToRay(Vec2 s) const {
  return ViewportPointToRay({s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight())});
}

}  // namespace engine
