#pragma once
// Value types shared by the AR port: poses, trackable ids and kinds, the
// session state.

#include <cstdint>
#include <string>

#include "engine/math/Math.h"

namespace platform::ar {

// A position and rotation in the world.
struct Pose {
  engine::Vec3 position;
  engine::Quat rotation = engine::Quat::Identity();
  engine::Vec3 forward() const { return rotation * engine::Vec3::Forward(); }
  engine::Vec3 up() const { return rotation * engine::Vec3::Up(); }
  engine::Vec3 right() const { return rotation * engine::Vec3::Right(); }
};

using TrackableId = std::uint64_t;  // 0: none

// What a ray cast may hit; bits, combined with |.
enum class TrackableType : std::uint32_t {
  None = 0,
  PlaneWithinPolygon = 1,   // inside a plane's detected outline
  PlaneWithinBounds = 2,    // inside the bounding rectangle of that outline
  PlaneWithinInfinity = 4,  // anywhere on the plane, extended without end
  PlaneEstimated = 8,       // a surface guessed before it is detected (the simulation has none)
  Planes = 15,              // the four above
  All = 15,
};
constexpr TrackableType operator|(TrackableType a, TrackableType b) {
  return static_cast<TrackableType>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasAny(TrackableType mask, TrackableType bits) {
  return (static_cast<std::uint32_t>(mask) & static_cast<std::uint32_t>(bits)) != 0;
}

// A ray cast's hit on a plane.
struct ARRaycastHit {
  Pose pose;                 // where the ray meets the plane, turned as the plane (up: its normal)
  float distance = 0;        // from the camera, metres
  TrackableType hitType = TrackableType::None;  // the kind of hit that matched the mask
  TrackableId trackableId = 0;
};

// Where the device's AR session stands. Static per runtime (see ARSession).
enum class ARSessionState : std::int32_t {
  None = 0,                  // nothing known yet
  Unsupported = 1,           // this device cannot run AR
  CheckingAvailability = 2,  // the availability check is running
  NeedsInstall = 3,          // supported once the AR software is installed
  Installing = 4,            // that install is running
  Ready = 5,                 // supported, session not running
  SessionInitializing = 6,   // running, not yet tracking
  SessionTracking = 7,       // running and tracking: camera frames, planes, anchors
};
std::string ToString(ARSessionState state);

enum class TrackingState : std::int32_t { None = 0, Limited = 1, Tracking = 2 };

}  // namespace platform::ar
