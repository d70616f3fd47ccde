#pragma once
// engine::Camera: a perspective camera component. It looks along its
// object's +z with the object's +y up (left-handed world: x right, y up,
// z forward). Screen points are pixels of its target, origin bottom left;
// viewport points are 0..1 across the same target.
//
// The main camera is the first active, enabled camera on an object tagged
// "MainCamera". The renderer clears to clearColor, draws backgroundTexture
// over the whole target (the AR camera image), then the world.

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;  // world units in front of the camera
  float farClipPlane = 1000;
  Color clearColor = Color::Bytes(49, 77, 121);
  TexturePtr backgroundTexture;          // drawn over the whole target before the world
  Rect backgroundUvRect{0, 0, 1, 1};     // part of the background shown (negative size mirrors)
  TexturePtr targetTexture;              // renders here instead of the screen when set
  unsigned cullingMask = ~0u;            // layers drawn, one bit per object layer (0..31)

  static Camera* main();                  // first active camera tagged "MainCamera", or nullptr
  static Camera* main(const Runtime& runtime);  // the same in a given runtime

  int pixelWidth() const;   // of the target texture, else the screen
  int pixelHeight() const;
  float aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

  // From the near plane through a screen point, direction normalized.
  Ray ScreenPointToRay(Vec2 screen) const;
  Ray ViewportPointToRay(Vec2 viewport) const;
  // x, y in pixels; z the depth in world units along the camera's forward
  // (negative behind the camera, where x and y are meaningless).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;     // z: depth along forward
  Vec3 ViewportToScreenPoint(Vec3 viewport) const;  // z kept
  Vec3 ScreenToViewportPoint(Vec3 screen) const;    // z kept

  // Camera space: x right, y up, z forward, from the camera's position.
  Vec3 WorldToCameraPoint(Vec3 world) const;
  Vec3 CameraToWorldPoint(Vec3 local) const;
};

}  // namespace engine
