#pragma once
// The simulated AR device and the room it stands in, one per runtime. It is
// what the AR managers talk to: the session state machine, the device pose,
// the planes found so far and the camera frames.
//
// The room: a floor (y = 0) of 8 x 8 metres with walls, the device at head
// height, printed code cards hanging where a test or the simulator puts
// them. Coordinates are session space, which is world space moved by the
// session origin's pose (usually none). The device pose is driven from
// outside: the app's keys, the simulator's script, a test.
//
// Each frame, in the runtime's device-update stage, while a session runs:
//   the check, install and start-up advance by one frame;
//   while tracking: the session origin's camera takes the device pose,
//   a surface becomes a plane once the device has moved far enough while
//   seeing it, and every enabled camera manager gets one frame event.
// Camera images are drawn by the engine's software renderer from the room,
// only when something changed since the last drawing; the picture behind
// the AR camera at half the screen's resolution, the CPU image at half the
// sensor's, and the two as one drawing while both are wanted.
//
// The room's scene objects live in the persistent scene on their own layer,
// inactive except while a picture is drawn, so no game camera or find sees
// them. (A private runtime would be tidier, but a runtime makes itself the
// current one when it is built.)
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Camera.h"
#include "engine/render/Painter.h"
#include "engine/render/Texture.h"
#include "platform/ar/ArTypes.h"
#include "platform/ar/XRCpuImage.h"

namespace engine {
class Camera;
namespace detail {
template <typename T>
T& ServiceOf(Runtime&, Stage);
}
}  // namespace engine

namespace platform::ar {

class ARSession;
class ARSessionOrigin;
class ARCameraManager;
class ARPlaneManager;

// A detected plane, in world coordinates.
struct ARPlane {
  TrackableId trackableId = 0;
  Pose pose;               // centre of the detected part; up is the plane's normal
  engine::Vec2 size;       // of the detected part along the pose's x and z
  TrackingState trackingState = TrackingState::Tracking;
  bool Contains(engine::Vec3 worldPoint) const;  // over the detected part (its outline is this rectangle)
};

// What the simulated phone stands in: the plain test room, the maze park
// (grass, a gravel path between hedges, sky, code cards on posts) or a
// living room (wooden floor, a rug, furniture, cards on a table).
enum class SimulatedPlace { Room, Park, Home };

class SimulatedWorld {
 public:
  static SimulatedWorld& Of(engine::Runtime& runtime);  // made on first use
  static SimulatedWorld& Current();                    // Of(Runtime::Current())

  SimulatedWorld(const SimulatedWorld&) = delete;
  SimulatedWorld& operator=(const SimulatedWorld&) = delete;
  ~SimulatedWorld();

  /* DEVICE (session space) */
  void SetDevicePose(engine::Vec3 position, engine::Quat rotation);
  // Moves by delta along the device's own axes (x right, y up, z forward),
  // then turns: yaw about the world's up (positive: to the right), pitch
  // about the device's right (positive: looking further down).
  void Move(engine::Vec3 delta, float yawDegrees = 0, float pitchDegrees = 0);
  // Walks: right and forward level with the ground along the device's
  // heading whatever its tilt, up along the world's up.
  void Walk(engine::Vec3 delta);
  const Pose& devicePose() const { return _device; }
  float deviceYaw() const;    // degrees in (-180, 180], 0 looking along +z, positive to the right
  float devicePitch() const;  // degrees, positive looking down
  static constexpr engine::Vec3 kStartPosition{0, 1.4f, 0};
  static constexpr float kStartPitch = 20;  // degrees looking down

  /* ROOM */
  // Hangs a printed card (code, margin, caption) whose front faces the pose's
  // -z, upright along its +y: a card turned like the device, in front of it,
  // is seen upright. width in metres. Returns the card's id, or 0 when the
  // text does not fit in a QR code.
  int ShowCard(std::string text, const Pose& pose, float width = 0.2f, std::string caption = {});
  // The same card held distance metres in front of the device, facing it.
  int ShowCardInFront(std::string text, float distance = 0.5f, float width = 0.2f, std::string caption = {});
  bool HideCard(int id);  // false for an unknown id
  void HideAllCards();
  int cardCount() const { return static_cast<int>(_cards.size()); }
  // A horizontal surface (a table top) besides the floor: centre, size in x and z.
  void AddSurface(engine::Vec3 centre, engine::Vec2 size);
  // Changes the scenery; the planes found are forgotten, the cards stay.
  void SetPlace(SimulatedPlace place);
  SimulatedPlace place() const { return _place; }
  // Where the place's printed cards go (on the posts along the path, on the
  // table), as poses for ShowCard; none in the plain room.
  std::vector<Pose> CardSpots() const;

  /* SESSION */
  ARSessionState state() const { return _state; }
  engine::AsyncOperationPtr CheckAvailability();  // finishes at once unless the state is None or CheckingAvailability
  void ResetSession();                            // planes forgotten; a running session starts tracking again
  int availabilityChecks() const { return _checks; }  // checks started in this runtime

  /* TRACKING */
  const std::vector<ARPlane>& planes() const { return _planes; }  // detected, world coordinates
  // Where a world ray meets the detected planes, of the kinds in mask,
  // nearest first, one hit per plane; distance is along the ray.
  std::vector<ARRaycastHit> RaycastPlanes(const engine::Ray& ray, TrackableType mask) const;
  Pose ToWorld(const Pose& session) const;                        // through the session origin
  engine::Camera* arCamera() const;                               // the enabled session origin's camera

  /* CAMERA */
  // The newest camera frame; false when not tracking.
  bool TryAcquireLatestCpuImage(XRCpuImage& image);
  // Draws the room as a camera at the device pose with this camera's field
  // of view sees it, into target, kept at the camera's pixel size divided by
  // kBackgroundDivisor (rounded up): the camera picture is stretched over
  // the screen, as a phone's camera feed has fewer pixels than its screen,
  // and a quarter of the pixels is what keeps a moving phone's frame short.
  void RenderBackground(const engine::Camera& camera, engine::Texture& target);
  static constexpr int kBackgroundDivisor = 2;
  // The picture behind camera drawn together with this frame's CPU image,
  // while the CPU image is being asked for (it was in the last frame):
  // both are views from the device along the same axis, the screen's
  // taller and the CPU image's wider, so one drawing of their union at the
  // CPU image's density holds both. Gives the drawing and the part of it
  // the screen shows. False, with nothing drawn, when the CPU image is not
  // wanted or the two views do not nest that way; RenderBackground then.
  bool RenderBackgroundWithCpuImage(const engine::Camera& camera, engine::TexturePtr& picture, engine::Rect& uv);
  // The same view at target's own size (nothing for an empty target).
  void RenderView(const engine::Camera& camera, engine::Texture& target);
  std::uint64_t version() const { return _version; }  // grows whenever what the camera sees changes
  int imagesDrawn() const { return _imagesDrawn; }     // CPU images drawn, alone or with the screen's picture
  int picturesDrawn() const { return _picturesDrawn; }  // drawings of the room of any kind

  /* MANAGERS (called by the components as they are enabled and disabled) */
  void Register(ARSession* s);
  void Unregister(ARSession* s);
  void Register(ARSessionOrigin* o);
  void Unregister(ARSessionOrigin* o);
  void Register(ARCameraManager* m);
  void Unregister(ARCameraManager* m);
  void Register(ARPlaneManager* m);
  void Unregister(ARPlaneManager* m);
  TrackableId NewTrackableId() { return ++_lastId; }

  // Layers of the room's objects; no game object should use them. Walls and
  // floor are drawn first and what stands in the room (cards, table tops)
  // over them, as sorting faces by their centres cannot order a card in
  // front of a floor that reaches under the device.
  // Cards come last: a card hangs in front of whatever it is fixed to.
  static constexpr int kRoomLayer = 30;
  static constexpr int kFurnitureLayer = 31;
  static constexpr int kCardLayer = 29;

 private:
  template <typename T>
  friend T& engine::detail::ServiceOf(engine::Runtime&, engine::Stage);
  explicit SimulatedWorld(engine::Runtime& runtime);
  void RunStage();

  struct Card {
    int id;
    std::string text;
    Pose pose;
    float width;
    engine::Ref<engine::SceneObject> object;
    engine::TexturePtr texture;
  };
  struct Surface {
    engine::Vec3 centre;
    engine::Vec2 size;
    bool observed = false;
    float travel = 0;               // metres the device moved while it was in view
    engine::Vec2 seenMin, seenMax;  // of the points seen, relative to the centre (x, z)
    TrackableId id = 0;             // 0 until detected
    bool scenery = false;           // drawn by the place (a table), not as a plain top
  };

  void Advance();    // the state machine, one frame
  void Track();      // one tracking frame
  void DetectPlanes();
  void RebuildPlanes();
  void BuildRoom();
  void Draw(const Pose& view, float fieldOfView, engine::Texture& target,
            std::span<const engine::PixelBounds> wanted = {});
  void Changed() { ++_version; }
  void ApplyDrawn(engine::Texture& picture) const;  // Apply, opaque when it is

  void BuildScenery(engine::SceneObject& room);
  void AddCardObject(Card& card);

  engine::Runtime& _runtime;
  SimulatedPlace _place = SimulatedPlace::Room;
  ARSessionState _state = ARSessionState::None;
  int _framesLeft = 0;
  bool _installFailed = false;
  int _checks = 0;
  std::vector<engine::AsyncOperationPtr> _pendingChecks;

  Pose _device;
  engine::Vec3 _lastTrackedPosition;
  bool _haveLastPosition = false;
  float _moved = 0;  // metres moved in this tracking frame

  std::vector<Card> _cards;
  int _lastCardId = 0;
  std::vector<Surface> _surfaces;
  std::vector<ARPlane> _planes;
  TrackableId _lastId = 0;

  engine::Ref<engine::SceneObject> _room, _eye;
  std::uint64_t _version = 1;
  int _imagesDrawn = 0;
  // The last CPU image as drawn, a pixel for each 2 x 2 of the sensor's:
  // its own picture, or the middle rows of one drawn with the screen's;
  // shared with the images handed out and the screen's background.
  std::shared_ptr<engine::Texture> _image, _spare;  // _spare: the drawing before, for reuse
  int _imageRow = 0;                                // first row (from the bottom) of the CPU image in it
  std::uint64_t _imageVersion = 0;
  float _imageFov = 0;
  long long _cpuImageAsked = -2;  // frame the CPU image was last asked for
  int _picturesDrawn = 0;

  std::vector<engine::Ref<ARSession>> _sessions;
  std::vector<engine::Ref<ARSessionOrigin>> _origins;
  std::vector<engine::Ref<ARCameraManager>> _cameraManagers;
  std::vector<engine::Ref<ARPlaneManager>> _planeManagers;
};

}  // namespace platform::ar
