// Index: SERVICE, DEVICE, ROOM, SESSION (the state machine), TRACKING
// (camera pose, planes, frames), CAMERA (drawing the room), MANAGERS.

#include "platform/ar/SimulatedWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/input/RuntimeService.h"
#include "engine/physics/Camera.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"
#include "platform/ar/ARCameraManager.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/ARSessionOrigin.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/camera/VirtualCameraFeed.h"

namespace platform::ar {

using engine::Quat;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kRoomSide = 8;        // metres
constexpr float kSightRange = 6;      // metres within which a surface can be found
constexpr float kSeenMargin = 0.5f;   // a plane reaches this far beyond the points seen

// Drops references that test false, so that the loops over these lists meet fewer dead entries. It
// reorders nothing, and the order matters for the origins.
template <typename T>
void Prune(std::vector<engine::Ref<T>>& list) {
  std::erase_if(list, [](const engine::Ref<T>& r) { return !r; });
}

// Adding an item that is already listed changes nothing, so registering twice still gives one
// entry and one event per frame.
template <typename T>
void Add(std::vector<engine::Ref<T>>& list, T* item) {
  Prune(list);
  if (std::find(list.begin(), list.end(), engine::Ref<T>(item)) == list.end()) list.emplace_back(item);
}

// An item that isn't listed is no error: the call then just clears out dead references.
template <typename T>
void Remove(std::vector<engine::Ref<T>>& list, T* item) {
  std::erase_if(list, [&](const engine::Ref<T>& r) { return !r || r.get() == item; });
}

template <typename T>
bool AnyEnabled(const std::vector<engine::Ref<T>>& list) {
  return std::any_of(list.begin(), list.end(), [](const engine::Ref<T>& r) { return r && r->isActiveAndEnabled(); });
}

}  // namespace

// Turns the point into the plane's own axes, where x and z span it and size.y is the extent along
// z. Edges count as inside: with size {2, 1}, local x 0.9 and z -0.5 pass. Height off the plane is
// not tested, so the caller supplies a point that already lies on it.
bool ARPlane::Contains(Vec3 worldPoint) const {
  const Vec3 local = pose.rotation.Inverse() * (worldPoint - pose.position);
  return std::fabs(local.x) <= size.x / 2 && std::fabs(local.z) <= size.y / 2;
}

/* SERVICE */

SimulatedWorld& SimulatedWorld::Of(engine::Runtime& runtime) {
  return engine::detail::ServiceOf<SimulatedWorld>(runtime, engine::Stage::DeviceUpdate);
}

SimulatedWorld& SimulatedWorld::Current() { return Of(engine::Runtime::Current()); }

SimulatedWorld::SimulatedWorld(engine::Runtime& runtime) : _runtime(runtime) {
  _device = {kStartPosition, Quat::Euler({kStartPitch, 0, 0})};
  // The floor is the first surface, which is why Draw takes more than one surface to mean that
  // there is furniture.
  _surfaces.push_back({Vec3{0, 0, 0}, Vec2{kRoomSide, kRoomSide}});
}

// The room's objects belong to the runtime, which is going away too.
SimulatedWorld::~SimulatedWorld() = default;

// The state moves first, so the call that reaches SessionTracking also poses the cameras and
// raises the first frame.
void SimulatedWorld::RunStage() {
  Advance();
  if (_state == ARSessionState::SessionTracking) Track();
}

/* DEVICE */

void SimulatedWorld::SetDevicePose(Vec3 position, Quat rotation) {
  // Move multiplies rotation onto rotation; normalizing here keeps rounding errors from building
  // up over many small turns.
  _device = {position, rotation.Normalized()};
  Changed();
}

// The step is taken along the device's axes as they were before the turn. Yaw is applied on the
// left, about the world's up, and pitch on the right, about the device's own right, so that
// repeated turns don't tilt the horizon.
void SimulatedWorld::Move(Vec3 delta, float yawDegrees, float pitchDegrees) {
  Pose p = _device;
  p.position = p.position + p.rotation * delta;
  p.rotation = Quat::AngleAxis(yawDegrees, Vec3::Up()) * p.rotation;
  p.rotation = p.rotation * Quat::AngleAxis(pitchDegrees, Vec3::Right());
  SetDevicePose(p.position, p.rotation);
}

// Turns x and z by the heading alone, so walking forward while looking down doesn't sink into the
// floor. The y part goes straight up or down. At a heading of 90 degrees a delta of {0, 0, 1}
// moves the device 1 along world x.
void SimulatedWorld::Walk(Vec3 delta) {
  const float yaw = deviceYaw();
  const Vec3 step = Quat::AngleAxis(yaw, Vec3::Up()) * Vec3{delta.x, 0, delta.z} + Vec3{0, delta.y, 0};
  SetDevicePose(_device.position + step, _device.rotation);
}

// Zero is along +z and 90 along +x; atan2 keeps the result within -180 to 180.
float SimulatedWorld::deviceYaw() const {
  const Vec3 f = _device.forward();
  // Looking straight down or up the heading is the device's top.
  const Vec3 h = std::fabs(f.x) + std::fabs(f.z) > 1e-4f ? f : _device.up();
  return std::atan2(h.x, h.z) * engine::kRad2Deg;
}

// Positive means looking down: a forward.y of -0.5 gives 30 degrees. The clamp is there because
// rounding can carry the value just past 1, where asin returns NaN.
float SimulatedWorld::devicePitch() const {
  return std::asin(std::clamp(-_device.forward().y, -1.0f, 1.0f)) * engine::kRad2Deg;
}

/* ROOM */

int SimulatedWorld::ShowCard(std::string text, const Pose& pose, float width, std::string caption) {
  engine::TexturePtr tex = platform::camera::DrawCodeCard(text, caption);
  if (!tex || width <= 0) return 0;
  // Must come before the card joins _cards: BuildRoom makes an object for each card listed, so
  // this one would otherwise get two whenever the room is built here.
  BuildRoom();
  Card card{++_lastCardId, std::move(text), pose, width, nullptr, tex};
  AddCardObject(card);
  _cards.push_back(std::move(card));
  Changed();
  return _cards.back().id;
}

// The object becomes a child of the room, so the room must exist and the card's pose is read in
// session space, not world space.
void SimulatedWorld::AddCardObject(Card& card) {
  SceneObject& o = _runtime.CreateObject("Card " + card.text, _room.get());
  o.SetLayer(kCardLayer);
  o.SetLocalPosition(card.pose.position);
  o.SetLocalRotation(card.pose.rotation);
  auto& quad = o.AddComponent<engine::QuadRenderer>();
  quad.texture = card.texture;
  // The height follows the texture's proportions: a card 0.2 wide with a texture of 100 by 120
  // pixels is 0.24 high.
  quad.size = {card.width,
               card.width * static_cast<float>(card.texture->height()) / static_cast<float>(card.texture->width())};
  card.object = &o;
}

// The card takes the device's pose of this moment and stays there when the device moves on.
int SimulatedWorld::ShowCardInFront(std::string text, float distance, float width, std::string caption) {
  return ShowCard(std::move(text), {_device.position + _device.forward() * distance, _device.rotation}, width,
                  std::move(caption));
}

// Returns false for an unknown id. The object may have gone before the card did, so it is looked
// up and destroyed only if still there.
bool SimulatedWorld::HideCard(int id) {
  auto it = std::find_if(_cards.begin(), _cards.end(), [&](const Card& c) { return c.id == id; });
  if (it == _cards.end()) return false;
  if (SceneObject* o = it->object.get()) _runtime.DestroyImmediate(o);
  _cards.erase(it);
  Changed();
  return true;
}

// The id comes from a card in the list, so each call finds its card and shortens the list by one,
// which ends the loop.
void SimulatedWorld::HideAllCards() {
  while (!_cards.empty()) HideCard(_cards.back().id);
}

// The surface is level: centre is the middle of its top, size.x runs along x and size.y along z.
// It becomes a plane only after DetectPlanes has seen it for long enough.
void SimulatedWorld::AddSurface(Vec3 centre, Vec2 size) {
  _surfaces.push_back({centre, size});
  if (_room) {  // else BuildRoom adds it
    SceneObject& top = _runtime.CreateObject("Surface", _room.get());
    top.SetLayer(kFurnitureLayer);
    top.SetLocalPosition(centre);
    // Lays the quad flat, so that its height runs along z as size.y does.
    top.SetLocalRotation(Quat::Euler({90, 0, 0}));
    auto& quad = top.AddComponent<engine::QuadRenderer>();
    quad.size = size;
    quad.color = engine::Color::Bytes(133, 94, 61);
  }
  Changed();
}

// Does nothing while both the room and its eye exist, so callers may call it freely. If either is
// gone, the whole room is made again from the kept surfaces and cards.
void SimulatedWorld::BuildRoom() {
  if (_room && _eye) return;
  if (SceneObject* old = _room.get()) _runtime.DestroyImmediate(old);
  SceneObject& room = _runtime.CreateObject("AR Simulated Room");
  // The room stays switched off except while Draw is at work, so it doesn't turn up in the
  // application's own cameras.
  room.SetActive(false);
  room.SetLayer(kRoomLayer);
  _runtime.DontDestroyOnLoad(&room);
  _room = &room;

  BuildScenery(room);
  // Objects made for an earlier room were its children and went with it, so each card is given a
  // new one.
  for (Card& c : _cards) AddCardObject(c);

  SceneObject& eye = _runtime.CreateObject("Device Eye", &room);
  eye.SetLayer(kRoomLayer);
  auto& cam = eye.AddComponent<engine::Camera>();
  cam.cullingMask = 1u << kRoomLayer;
  cam.nearClipPlane = 0.05f;
  cam.farClipPlane = 120;
  // The ceiling, or the sky above the park's horizon.
  cam.clearColor = _place == SimulatedPlace::Park ? engine::Color::Bytes(150, 196, 236)
                                                  : engine::Color::Bytes(232, 230, 226);
  _eye = &eye;
}

/* SESSION */

engine::AsyncOperationPtr SimulatedWorld::CheckAvailability() {
  // The first call starts the check, calls made while it runs wait on the same countdown, and
  // calls made later get an operation that is already done.
  auto op = std::make_shared<engine::AsyncOperation>();
  if (_state == ARSessionState::None) {
    _state = ARSessionState::CheckingAvailability;
    // At least one frame, because Advance counts down before it tests. The operation of a call
    // that starts a check is therefore still pending when it is returned.
    _framesLeft = std::max(1, CurrentSimulatedDevice().checkFrames);
    ++_checks;
  }
  if (_state == ARSessionState::CheckingAvailability) {
    _pendingChecks.push_back(op);
  } else {
    op->progress = 1;
    op->isDone = true;
  }
  return op;
}

// One step per frame. Finished countdowns are settled before the switch, so a running session can
// go on in the same call. With checkFrames and initializeFrames at 1 and a supported device, the
// first call starts the check, the second passes through Ready to SessionInitializing, and the
// third reaches SessionTracking.
void SimulatedWorld::Advance() {
  const SimulatedDevice& device = CurrentSimulatedDevice();
  Prune(_sessions);
  const bool running = AnyEnabled(_sessions);

  if (_state == ARSessionState::CheckingAvailability && --_framesLeft <= 0) {
    switch (device.availability) {
      case DeviceAvailability::Supported: _state = ARSessionState::Ready; break;
      case DeviceAvailability::Unsupported: _state = ARSessionState::Unsupported; break;
      case DeviceAvailability::NeedsInstall: _state = ARSessionState::NeedsInstall; break;
    }
    // The new state is set before the operations are marked done, so whoever waits on one reads
    // the result and not CheckingAvailability. The exchange leaves the pending list empty.
    for (auto& op : std::exchange(_pendingChecks, {})) {
      op->progress = 1;
      op->isDone = true;
    }
  }
  // A failed install goes back to NeedsInstall with _installFailed set, and that flag keeps the
  // switch below from starting the install again on the next frame.
  if (_state == ARSessionState::Installing && --_framesLeft <= 0) {
    _installFailed = !device.installSucceeds;
    _state = _installFailed ? ARSessionState::NeedsInstall : ARSessionState::Ready;
  }

  // A check or an install runs on without a session, but tracking doesn't. Falling back to Ready
  // makes a session that is switched on again initialize anew.
  if (!running) {
    if (_state == ARSessionState::SessionInitializing || _state == ARSessionState::SessionTracking)
      _state = ARSessionState::Ready;
    return;
  }
  switch (_state) {
    case ARSessionState::None:  // a session switched on unasked checks first
      CheckAvailability();
      break;
    case ARSessionState::NeedsInstall:
      if (!_installFailed) {
        _state = ARSessionState::Installing;
        _framesLeft = std::max(1, device.installFrames);
      }
      break;
    case ARSessionState::Ready:
      _state = ARSessionState::SessionInitializing;
      _framesLeft = std::max(1, device.initializeFrames);
      break;
    case ARSessionState::SessionInitializing:
      if (--_framesLeft <= 0) {
        _state = ARSessionState::SessionTracking;
        // There is no earlier position to measure from, so whatever the device moved while not
        // tracking isn't counted towards finding planes.
        _haveLastPosition = false;
      }
      break;
    default:
      break;
  }
}

// Forgets what was found but keeps the room. Each surface retains its place, size and scenery and
// loses its seen area, travel and id, so a plane found again comes back as added, under a new id.
void SimulatedWorld::ResetSession() {
  ARPlanesChangedEventArgs args;
  args.removed = std::exchange(_planes, {});
  for (Surface& s : _surfaces) s = Surface{s.centre, s.size, false, 0, {}, {}, 0, s.scenery};
  _haveLastPosition = false;
  if (_state == ARSessionState::SessionTracking || _state == ARSessionState::SessionInitializing) {
    _state = ARSessionState::SessionInitializing;
    _framesLeft = std::max(1, CurrentSimulatedDevice().initializeFrames);
  }
  if (!args.removed.empty()) {
    Prune(_planeManagers);
    // Runs over a copy, since a handler may register or unregister managers. Disabled managers are
    // told as well, unlike in DetectPlanes. _planes is already empty, so a handler that asks for
    // planes finds none.
    for (auto ref : std::vector(_planeManagers))
      if (ARPlaneManager* m = ref.get()) m->planesChanged.Invoke(args);
  }
}

/* TRACKING */

Pose SimulatedWorld::ToWorld(const Pose& p) const {
  // The first enabled origin in order of registration decides. Without one, session space and
  // world space are the same.
  for (const auto& ref : _origins)
    if (ARSessionOrigin* o = ref.get(); o && o->isActiveAndEnabled())
      return {o->object().TransformPoint(p.position), o->object().rotation() * p.rotation};
  return p;
}

engine::Camera* SimulatedWorld::arCamera() const {
  // Unlike ToWorld this passes over origins that have no camera, so the two can settle on
  // different origins.
  for (const auto& ref : _origins)
    if (ARSessionOrigin* o = ref.get(); o && o->isActiveAndEnabled() && o->camera) return o->camera.get();
  return nullptr;
}

// The order matters to handlers: cameras are posed first, then planes are updated, then frames are
// raised, so a frame handler sees this frame's pose and planes.
void SimulatedWorld::Track() {
  Prune(_origins);
  for (const auto& ref : std::vector(_origins)) {
    ARSessionOrigin* o = ref.get();
    engine::Camera* cam = o && o->isActiveAndEnabled() ? o->camera.get() : nullptr;
    if (!cam) continue;
    SceneObject& eye = cam->object();
    // For a direct child of the origin the session pose is its local pose. With other objects in
    // between, their transforms would be added on top, so the pose is worked out in world space
    // instead.
    if (eye.parent() == &o->object()) {
      eye.SetLocalPosition(_device.position);
      eye.SetLocalRotation(_device.rotation);
    } else {
      eye.SetPosition(o->object().TransformPoint(_device.position));
      eye.SetRotation(o->object().rotation() * _device.rotation);
    }
  }

  // The straight distance since the last tracked frame. It is replaced every frame, so movement
  // made while no plane manager is enabled never counts towards a plane.
  _moved = _haveLastPosition ? (_device.position - _lastTrackedPosition).Length() : 0;
  _lastTrackedPosition = _device.position;
  _haveLastPosition = true;
  Prune(_planeManagers);
  if (AnyEnabled(_planeManagers)) DetectPlanes();

  Prune(_cameraManagers);
  const ARCameraFrameEventArgs args{_runtime.time().unscaledTime, _runtime.time().frameCount};
  // The state is tested again for each manager because a handler may reset the session, after
  // which the remaining managers get no frame.
  for (const auto& ref : std::vector(_cameraManagers))
    if (ARCameraManager* m = ref.get(); m && m->isActiveAndEnabled() && _state == ARSessionState::SessionTracking)
      m->RaiseFrame(args);
}

// Works in session space throughout. Sight lines mark which surfaces are seen and widen their seen
// area, then travel decides which of them are reported as planes.
void SimulatedWorld::DetectPlanes() {
  const SimulatedDevice& device = CurrentSimulatedDevice();
  // Half the view's height and width at distance 1. For 60 degrees and 1280 by 720 these are about
  // 0.577 and 1.026.
  const float tanY = std::tan(device.cameraFieldOfView * 0.5f * engine::kDeg2Rad);
  const float tanX = tanY * static_cast<float>(std::max(1, device.cameraWidth)) /
                     static_cast<float>(std::max(1, device.cameraHeight));
  std::vector<bool> grew(_surfaces.size(), false), seen(_surfaces.size(), false);
  // A coarse grid of sight lines across the camera's view.
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j) {
      // Dividing by 2 puts the lines at -1, -0.5, 0, 0.5 and 1 of the half view, so the outer ones
      // run along its edges. The unit length makes t below a distance in metres.
      const Vec3 dir = (_device.rotation * Vec3{tanX * i / 2.0f, tanY * j / 2.0f, 1}).Normalized();
      if (dir.y >= -1e-4f) continue;  // surfaces face up; this line never comes down to one
      for (std::size_t k = 0; k < _surfaces.size(); ++k) {
        Surface& s = _surfaces[k];
        // From a height of 1.5 with dir.y at -0.5, the floor is met at t = 3, which is in range. A
        // surface above the device gives a negative t. Each surface is tested by itself, so one
        // that lies under another is seen too.
        const float t = (s.centre.y - _device.position.y) / dir.y;
        if (t <= 0 || t > kSightRange) continue;
        const Vec3 p = _device.position + dir * t - s.centre;
        const float hx = s.size.x / 2, hz = s.size.y / 2;
        if (std::fabs(p.x) > hx || std::fabs(p.z) > hz) continue;
        seen[k] = true;
        // The margin is cut off at the surface's edge: on a floor 8 wide, a hit at x 3.8 covers
        // 3.3 to 4. Here z is held in the y of a Vec2.
        const Vec2 lo{std::max(-hx, p.x - kSeenMargin), std::max(-hz, p.z - kSeenMargin)};
        const Vec2 hi{std::min(hx, p.x + kSeenMargin), std::min(hz, p.z + kSeenMargin)};
        if (!s.observed) {
          s.observed = true;
          s.seenMin = lo;
          s.seenMax = hi;
          grew[k] = true;
        } else if (lo.x < s.seenMin.x || lo.y < s.seenMin.y || hi.x > s.seenMax.x || hi.y > s.seenMax.y) {
          s.seenMin = {std::min(s.seenMin.x, lo.x), std::min(s.seenMin.y, lo.y)};
          s.seenMax = {std::max(s.seenMax.x, hi.x), std::max(s.seenMax.y, hi.y)};
          grew[k] = true;
        }
      }
    }

  std::vector<TrackableId> added, updated;
  for (std::size_t k = 0; k < _surfaces.size(); ++k) {
    Surface& s = _surfaces[k];
    // Travel counts only in frames that see the surface, so turning on the spot brings a plane no
    // nearer. Growth before the threshold isn't reported; the added plane starts with all of the
    // area seen so far.
    if (seen[k]) s.travel += _moved;
    if (!s.observed || s.travel < device.planeDetectionDistance) continue;
    if (s.id == 0) {
      s.id = NewTrackableId();
      added.push_back(s.id);
    } else if (grew[k]) {
      updated.push_back(s.id);
    }
  }
  if (added.empty() && updated.empty()) return;
  // Comes before the arguments are filled, so that the event carries the new sizes and poses.
  RebuildPlanes();
  ARPlanesChangedEventArgs args;
  for (const ARPlane& p : _planes) {
    if (std::find(added.begin(), added.end(), p.trackableId) != added.end()) args.added.push_back(p);
    if (std::find(updated.begin(), updated.end(), p.trackableId) != updated.end()) args.updated.push_back(p);
  }
  for (const auto& ref : std::vector(_planeManagers))
    if (ARPlaneManager* m = ref.get(); m && m->isActiveAndEnabled()) m->planesChanged.Invoke(args);
}

// A plane is centred on the seen area, not on the surface. With seenMin {-1, 0} and seenMax {1, 2}
// it is 2 by 2 and sits 1 along z from the surface's centre. Surfaces with id 0 haven't been
// reported yet and are left out.
void SimulatedWorld::RebuildPlanes() {
  _planes.clear();
  for (const Surface& s : _surfaces) {
    if (s.id == 0) continue;
    const Vec2 mid = (s.seenMin + s.seenMax) * 0.5f;
    ARPlane p;
    p.trackableId = s.id;
    p.pose = ToWorld({s.centre + Vec3{mid.x, 0, mid.y}, Quat::Identity()});
    p.size = s.seenMax - s.seenMin;
    _planes.push_back(p);
  }
}

// The planes are stored in world space, so the ray must be too. Each plane gives at most one hit,
// sorted nearest first.
std::vector<ARRaycastHit> SimulatedWorld::RaycastPlanes(const engine::Ray& ray, TrackableType mask) const {
  std::vector<ARRaycastHit> hits;
  for (const ARPlane& plane : _planes) {
    const Vec3 normal = plane.pose.up();
    const float along = engine::Dot(ray.direction, normal);
    if (std::fabs(along) < 1e-6f) continue;  // parallel
    // The distance is counted in lengths of ray.direction, so it is in metres when that is a unit
    // vector. Planes behind the origin are dropped.
    const float t = engine::Dot(plane.pose.position - ray.origin, normal) / along;
    if (t <= 0) continue;
    const Vec3 point = ray.GetPoint(t);
    // The simulated outline is the bounding rectangle itself.
    const bool inside = plane.Contains(point);
    // The narrowest kind that the mask allows wins. A point outside the rectangle can only count
    // as PlaneWithinInfinity.
    TrackableType type = TrackableType::None;
    if (inside && HasAny(mask, TrackableType::PlaneWithinPolygon)) type = TrackableType::PlaneWithinPolygon;
    else if (inside && HasAny(mask, TrackableType::PlaneWithinBounds)) type = TrackableType::PlaneWithinBounds;
    else if (HasAny(mask, TrackableType::PlaneWithinInfinity)) type = TrackableType::PlaneWithinInfinity;
    if (type == TrackableType::None) continue;
    hits.push_back({{point, plane.pose.rotation}, t, type, plane.trackableId});
  }
  std::sort(hits.begin(), hits.end(), [](const ARRaycastHit& a, const ARRaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

/* CAMERA */

void SimulatedWorld::Draw(const Pose& view, float fieldOfView, engine::Texture& target,
                          std::span<const engine::PixelBounds> wanted) {
  BuildRoom();
  SceneObject* room = _room.get();
  auto* eye = _eye->GetComponent<engine::Camera>();
  // The room stands where the session origin puts session space.
  const Pose origin = ToWorld({});
  // With the room moved to the origin, everything under it, the eye included, can keep session
  // space poses as local ones.
  room->SetPosition(origin.position);
  room->SetRotation(origin.rotation);
  eye->object().SetLocalPosition(view.position);
  eye->object().SetLocalRotation(view.rotation);
  eye->fieldOfView = fieldOfView;
  room->SetActive(true);
  // Each layer is drawn over the ones before it.
  std::vector<int> layers{kRoomLayer};
  if (_place != SimulatedPlace::Room || _surfaces.size() > 1) layers.push_back(kFurnitureLayer);
  // The cards' pass only when a card may be in view: walking the park
  // mostly sees none, and a pass costs a whole picture.
  const float tanY = std::tan(fieldOfView * 0.5f * engine::kDeg2Rad);
  const float tanX = tanY * static_cast<float>(target.width()) / static_cast<float>(std::max(1, target.height()));
  const bool cardInView = std::any_of(_cards.begin(), _cards.end(), [&](const Card& c) {
    if (!c.object) return false;
    const Vec3 p = eye->WorldToCameraPoint(c.object->position());
    const float r = c.width * 1.5f;  // the card with its margin and caption lies within this
    if (p.z + r < eye->nearClipPlane) return false;
    // Treats the card as a ball of radius r. The distance to a side of the view is (|x| - z * tan)
    // / sqrt(1 + tan * tan), and both sides are multiplied by the root. With tanX 1, r 0.3 and the
    // centre at x 2.2, z 2, 0.2 is below 0.42, so that side doesn't rule the card out.
    return std::fabs(p.x) - p.z * tanX <= r * std::sqrt(1 + tanX * tanX) &&
           std::fabs(p.y) - p.z * tanY <= r * std::sqrt(1 + tanY * tanY);
  });
  if (cardInView) layers.push_back(kCardLayer);
  std::vector<std::uint32_t> masks;
  for (int layer : layers) masks.push_back(1u << layer);
  eye->backgroundTexture = nullptr;
  engine::Renderer::RenderCameraLayers(_runtime, *eye, target, masks, wanted);
  ++_picturesDrawn;
  room->SetActive(false);
}

namespace {

// The CPU image's frame: the sensor's size, each drawn pixel a block of its.
constexpr int kBlock = 2;

// A texture to draw a new frame into. Memory nobody else holds any more is
// drawn over, under a new owner, so that no conversion of the old frame
// kept aside is taken for one of the new; a held frame keeps its bytes.
// A new one starts opaque black: the corners a drawing leaves out stay
// opaque, so the whole picture is.
std::shared_ptr<engine::Texture> Recycled(std::shared_ptr<engine::Texture>& old, int width, int height) {
  // A count of 1 means that the caller's pointer is the last one. Moving leaves an emptied texture
  // behind in old, so callers replace or reset it straight after.
  if (old && old.use_count() == 1 && old->width() == width && old->height() == height)
    return std::make_shared<engine::Texture>(std::move(*old));
  auto fresh = std::make_shared<engine::Texture>(width, height);
  fresh->Fill(engine::Color::Black());
  return fresh;
}

}  // namespace

bool SimulatedWorld::TryAcquireLatestCpuImage(XRCpuImage& image) {
  if (_state != ARSessionState::SessionTracking) return false;
  const SimulatedDevice& device = CurrentSimulatedDevice();
  const int w = device.cameraWidth, h = device.cameraHeight;
  if (w <= 0 || h <= 0) return false;
  // Notes the demand, which RenderBackgroundWithCpuImage looks at to decide whether a shared
  // picture is worth drawing.
  _cpuImageAsked = _runtime.time().frameCount;
  // Rounds up, so an odd sensor size still has its last column or row covered: 641 becomes 321.
  const int sw = (w + kBlock - 1) / kBlock, sh = (h + kBlock - 1) / kBlock;
  // Draws only if the kept picture is out of date. That picture may be taller than the CPU image,
  // whose rows then begin at _imageRow.
  if (!_image || _imageVersion != _version || _image->width() != sw || _image->height() < sh + _imageRow ||
      _imageFov != device.cameraFieldOfView) {
    if (_image && _image->width() == sw && _image->height() == sh) _spare = std::move(_image);
    _image = Recycled(_spare, sw, sh);
    _spare.reset();
    _imageRow = 0;
    Draw(_device, device.cameraFieldOfView, *_image);
    _imageVersion = _version;
    _imageFov = device.cameraFieldOfView;
    ++_imagesDrawn;
  }
  const std::size_t offset = static_cast<std::size_t>(_imageRow) * sw * 4;
  // The pointer aims at the first wanted row but shares ownership of the whole texture. While a
  // caller holds the image, the use count stays above 1 and Recycled won't draw over it.
  image = XRCpuImage(std::shared_ptr<const std::uint8_t>(_image, _image->data() + offset),
                     static_cast<std::size_t>(sw) * sh * 4, w, h, kBlock, true, _runtime.time().unscaledTime);
  return true;
}

bool SimulatedWorld::RenderBackgroundWithCpuImage(const engine::Camera& camera, engine::TexturePtr& picture,
                                                  engine::Rect& uv) {
  // Asked for in this frame or the one before counts as in use. Otherwise the larger picture would
  // be drawn for nobody, and the caller is told false.
  if (_state != ARSessionState::SessionTracking || _cpuImageAsked < _runtime.time().frameCount - 1) return false;
  const SimulatedDevice& device = CurrentSimulatedDevice();
  const int w = device.cameraWidth, h = device.cameraHeight;
  const int cw = camera.pixelWidth(), ch = camera.pixelHeight();
  if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0) return false;
  const int sw = (w + kBlock - 1) / kBlock, sh = (h + kBlock - 1) / kBlock;
  const double tanY = std::tan(device.cameraFieldOfView * 0.5 * engine::kDeg2Rad);
  // Both views share this scale, so one drawing can serve them. With sh 360 and tanY 0.5 it is
  // 360.
  const double density = sh / (2 * tanY);  // pixels a unit of tangent
  const double screenTanY = std::tan(camera.fieldOfView * 0.5 * engine::kDeg2Rad);
  const double screenTanX = screenTanY * cw / ch;
  // The screen's view must lie within the CPU image's columns and reach
  // past its rows; a wide screen gains nothing from the wide image anyway.
  if (screenTanX * density > sw / 2.0 + 1e-6 || screenTanY < tanY) return false;
  // The CPU image as the middle rows, as many more above as below.
  const int extra = static_cast<int>(std::ceil((2 * screenTanY * density - sh) / 2 - 1e-6));
  // With sh 360, a density of 360 and screenTanY 0.75, the screen needs 540 rows, so extra is 90
  // and height 540. The small term taken off above keeps rounding from adding a row when the fit
  // is exact.
  const int height = sh + 2 * extra;
  // Taken from the whole number of rows, not from the screen's own angle, so that the middle sh
  // rows show just what the CPU image alone would.
  const float fov = static_cast<float>(2 * std::atan(height / (2 * density)) * engine::kRad2Deg);

  const double shownWidth = 2 * screenTanX * density, shownHeight = 2 * screenTanY * density;
  // Only the two views are drawn, not the corners beside the CPU image's
  // rows and outside the screen's columns: nobody reads those. The screen's
  // columns reach two texels further, for its bilinear stretch.
  const int shownX0 = std::max(0, static_cast<int>(std::floor((sw - shownWidth) / 2)) - 2);
  const int shownX1 = std::min(sw, static_cast<int>(std::ceil((sw + shownWidth) / 2)) + 2);
  const engine::PixelBounds wanted[] = {{0, extra, sw, extra + sh}, {shownX0, 0, shownX1, height}};

  // Two textures take turns: the last picture becomes the spare and is drawn over one call later,
  // if nobody holds it by then.
  std::shared_ptr<engine::Texture> last = std::move(_image);
  _image = Recycled(_spare, sw, height);
  _spare = std::move(last);
  Draw(_device, fov, *_image, wanted);
  ApplyDrawn(*_image);
  // With the row and the stamps set, TryAcquireLatestCpuImage hands out the middle rows of this
  // picture without drawing again until something changes.
  _imageRow = extra;
  _imageVersion = _version;
  _imageFov = device.cameraFieldOfView;
  ++_imagesDrawn;

  // The part for the screen is centred in the picture: 480 of 640 columns give an x of 0.125 and a
  // width of 0.75.
  uv = {static_cast<float>((sw - shownWidth) / (2.0 * sw)), static_cast<float>((height - shownHeight) / (2.0 * height)),
        static_cast<float>(shownWidth / sw), static_cast<float>(shownHeight / height)};
  picture = _image;
  return true;
}

void SimulatedWorld::RenderBackground(const engine::Camera& camera, engine::Texture& target) {
  const int w = camera.pixelWidth(), h = camera.pixelHeight();
  if (w <= 0 || h <= 0) return;
  // Rounds up, so even the smallest screen gets at least one pixel each way.
  const int bw = (w + kBackgroundDivisor - 1) / kBackgroundDivisor, bh = (h + kBackgroundDivisor - 1) / kBackgroundDivisor;
  if (target.width() != bw || target.height() != bh) target.Reformat(bw, bh, engine::TextureFormat::RGBA8);
  RenderView(camera, target);
}

// Keeps the target's size as it is. The camera gives only the vertical angle, and the width of the
// view follows from the target's proportions.
void SimulatedWorld::RenderView(const engine::Camera& camera, engine::Texture& target) {
  if (target.width() <= 0 || target.height() <= 0) return;
  Draw(_device, camera.fieldOfView, target);
  ApplyDrawn(target);
}

void SimulatedWorld::ApplyDrawn(engine::Texture& picture) const {
  // Over the opaque sky or ceiling colour every pixel comes out opaque:
  // nothing that shows the picture need look for a hole.
  if (picture.channels() == 4 && _eye && _eye->GetComponent<engine::Camera>()->clearColor.a >= 1)
    picture.ApplyOpaque();
  else
    picture.Apply();
}

/* MANAGERS */

void SimulatedWorld::Register(ARSession* s) { Add(_sessions, s); }
void SimulatedWorld::Unregister(ARSession* s) { Remove(_sessions, s); }
// The order of these calls matters when several origins are enabled, as ToWorld takes the first.
void SimulatedWorld::Register(ARSessionOrigin* o) { Add(_origins, o); }
void SimulatedWorld::Unregister(ARSessionOrigin* o) { Remove(_origins, o); }
// Handlers may reach these during an event, which is why the loops that raise events run over
// copies of the lists.
void SimulatedWorld::Register(ARCameraManager* m) { Add(_cameraManagers, m); }
void SimulatedWorld::Unregister(ARCameraManager* m) { Remove(_cameraManagers, m); }
void SimulatedWorld::Register(ARPlaneManager* m) { Add(_planeManagers, m); }
void SimulatedWorld::Unregister(ARPlaneManager* m) { Remove(_planeManagers, m); }

}  // namespace platform::ar
