/*
 * Reports the simulated world's planes and draws each one as a quad of faint dots. SyncVisuals
 * does the drawing work: on enabling and in every LateUpdate it matches the list of visuals to the
 * tracked planes by id, removing, creating and updating objects. Disabling only hides the objects,
 * so enabling again can reuse them; destroying the manager or clearing showPlanes destroys them.
 */
#include "platform/ar/ARPlaneManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/render/QuadRenderer.h"

namespace platform::ar {

namespace {
constexpr int kTexelsPerDot = 12;
constexpr int kMaxSide = 1024;
}  // namespace

engine::TexturePtr PlaneDotsTexture(engine::Vec2 size) {
  auto side = [](float metres) {
    // At least one dot, however small the plane: 0.52 m gives 5 dots and 60 texels, 0.02 m gives 1
    // dot and 12 texels.
    const int dots = std::max(1, static_cast<int>(std::lround(metres / ARPlaneManager::kDotSpacing)));
    return std::clamp(dots * kTexelsPerDot, kTexelsPerDot, kMaxSide);
  };
  const int w = side(size.x), h = side(size.y);
  auto tex = std::make_shared<engine::Texture>(w, h);
  // The cell is the side divided by its dot count, so whole cells always fit. A 10 m side wants
  // 100 dots and 1200 texels, is capped at 1024, and gets cells of 10.24 texels.
  const float cellX = static_cast<float>(w) / std::max(1.0f, std::round(size.x / ARPlaneManager::kDotSpacing));
  const float cellY = static_cast<float>(h) / std::max(1.0f, std::round(size.y / ARPlaneManager::kDotSpacing));
  const float radius = std::min(cellX, cellY) * 0.16f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Distance to the centre of this texel's cell.
      const float cx = (std::floor((x + 0.5f) / cellX) + 0.5f) * cellX, cy = (std::floor((y + 0.5f) / cellY) + 0.5f) * cellY;
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      // Opacity falls from 0.3 to 0 over one texel at the rim, which smooths the dot's edge. With
      // 12-texel cells the radius is 1.92, so it fades between 1.42 and 2.42 texels from the
      // centre.
      const float a = std::clamp(radius + 0.5f - d, 0.0f, 1.0f) * 0.3f;
      tex->SetPixel(x, y, {1, 1, 1, a});
    }
  tex->Apply();
  return tex;
}

std::vector<ARPlane> ARPlaneManager::trackables() const { return SimulatedWorld::Of(runtime()).planes(); }

std::size_t ARPlaneManager::trackablesCount() const { return SimulatedWorld::Of(runtime()).planes().size(); }

std::vector<engine::SceneObject*> ARPlaneManager::planeVisuals() const {
  std::vector<engine::SceneObject*> out;
  // Skips objects destroyed elsewhere and hidden ones, so the list is empty while the manager is
  // disabled.
  for (const Visual& v : _visuals)
    if (engine::SceneObject* o = v.object.get(); o && o->activeSelf()) out.push_back(o);
  return out;
}

void ARPlaneManager::OnEnable() {
  SimulatedWorld::Of(runtime()).Register(this);
  SyncVisuals();
}

void ARPlaneManager::OnDisable() {
  SimulatedWorld::Of(runtime()).Unregister(this);
  for (Visual& v : _visuals)
    if (engine::SceneObject* o = v.object.get()) o->SetActive(false);
}

void ARPlaneManager::OnDestroy() { DropVisuals(); }

void ARPlaneManager::LateUpdate() { SyncVisuals(); }

void ARPlaneManager::DropVisuals() {
  for (Visual& v : _visuals)
    if (engine::SceneObject* o = v.object.get()) runtime().Destroy(o);
  _visuals.clear();
}

void ARPlaneManager::SyncVisuals() {
  if (!showPlanes) {
    DropVisuals();
    return;
  }
  const std::vector<ARPlane>& planes = SimulatedWorld::Of(runtime()).planes();
  // Planes gone (a reset) take their dots with them.
  std::erase_if(_visuals, [&](Visual& v) {
    const bool tracked = std::any_of(planes.begin(), planes.end(), [&](const ARPlane& p) { return p.trackableId == v.id; });
    // An entry whose object was destroyed elsewhere goes too, so the loop below makes a new one
    // and can dereference every object it finds.
    if (tracked && v.object) return false;
    if (engine::SceneObject* o = v.object.get()) runtime().Destroy(o);
    return true;
  });
  for (const ARPlane& plane : planes) {
    auto it = std::find_if(_visuals.begin(), _visuals.end(), [&](const Visual& v) { return v.id == plane.trackableId; });
    if (it == _visuals.end()) {
      engine::SceneObject& o = runtime().CreateObject("Plane " + std::to_string(plane.trackableId), &object());
      o.AddComponent<engine::QuadRenderer>();
      it = _visuals.insert(_visuals.end(), Visual{plane.trackableId, &o, {}});
    }
    engine::SceneObject& o = *it->object;
    // Brings back objects that OnDisable hid.
    o.SetActive(true);
    // The quad lies in its local x-y plane; turned down onto the plane, its
    // front faces the plane's up.
    o.SetPosition(plane.pose.position + plane.pose.up() * kLift);
    o.SetRotation(plane.pose.rotation * engine::Quat::Euler({90, 0, 0}));
    auto* quad = o.GetComponent<engine::QuadRenderer>();
    quad->size = plane.size;
    // Painting the texture costs a pass over all its texels, so it is repeated only when the size
    // changes; a new quad has no texture yet and gets its first one here.
    if (it->size.x != plane.size.x || it->size.y != plane.size.y || !quad->texture) {
      quad->texture = PlaneDotsTexture(plane.size);
      it->size = plane.size;
    }
  }
}

}  // namespace platform::ar
