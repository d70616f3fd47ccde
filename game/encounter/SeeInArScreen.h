#pragma once
// The AR encounter screen: the animal placed on a detected floor plane.
//
// Before placement the player may have to accept a warning (at home before
// every animal, in the maze only before the start animal); then the
// coaching overlay asks to move the phone until a plane is found and to tap
// to place. A placement indicator lies on the plane under the screen's
// centre; the first touch that begins outside the UI while it is shown puts
// the animal there, upright and turned 20 degrees past facing the camera,
// anchored to the world. From then on the encounter runs as on the 2D
// screen. Photos are taken by the ArScreenPhoto on the same object.

#include <string>
#include <string_view>

#include "engine/core/Routine.h"
#include "game/encounter/EncounterScreen.h"
#include "platform/ar/ArTypes.h"

namespace engine {
class Camera;
}
namespace platform::ar {
class ARSession;
class ARSessionOrigin;
class ARPlaneManager;
class ARAnchorManager;
class ARRaycastManager;
}  // namespace platform::ar

namespace kelvorn {

class WarningPopupController;
class CoachingOverlayManager;
class ArScreenPhoto;

class SeeInArScreen : public EncounterScreen {
 public:
  // The plane kinds a placement ray may hit: inside the outline, inside its
  // bounds, on its endless extension, and estimated planes.
  static constexpr platform::ar::TrackableType PlacementMask = platform::ar::TrackableType::Planes;
  static constexpr float TurnPastCamera = 20;  // degrees about the vertical
  // The placed animal's shadow on the floor: a child of the placed root,
  // sized in the root's units (a template's picture is about 2.7 wide).
  static constexpr std::string_view ShadowName = "Shadow";
  static constexpr engine::Vec2 ShadowSize{2.2f, 1.0f};
  static constexpr float ShadowDarkness = 0.45f;  // alpha at its middle

  /* AUTHORED, besides the shared ones */
  engine::Ref<platform::ar::ARSession> arSession;
  engine::Ref<platform::ar::ARSessionOrigin> arSessionOrigin;
  engine::Ref<engine::Camera> arCamera;
  engine::Ref<platform::ar::ARPlaneManager> arPlaneManager;
  engine::Ref<platform::ar::ARAnchorManager> arAnchorManager;
  engine::Ref<platform::ar::ARRaycastManager> arRaycastManager;
  engine::Ref<WarningPopupController> warningPopupController;
  engine::Ref<CoachingOverlayManager> coachingOverlayManager;
  engine::Ref<engine::SceneObject> placementIndicator;
  std::string moveYourPhoneTerm;
  std::string tapToPlaceTerm;
  // The photo controls (photo, share and close buttons, the taken-image
  // popup, the bottom bar hidden for the picture), on this screen's object,
  // so its listeners and its photo texture go with the screen.
  engine::Ref<ArScreenPhoto> photo;

  /* STATE, for tests and dumps */
  bool isAgreementAccepted() const { return _isAgreementAccepted; }
  bool placementPoseIsValid() const { return _placementPoseIsValid; }
  const platform::ar::Pose& placementPose() const { return _placementPose; }
  bool placed() const { return _placed; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;
  QrCodeLocation TakeMarkLocation() const override { return _scannedLocation; }

 private:
  void AcceptWarningAgreement();
  engine::Routine HideCrossPlatformFindAPlane();
  void HideCrossPlatformFindAPlaneFinished();
  engine::Routine HideTapToPlace();
  void UpdatePlacementPose();
  void UpdatePlacementIndicator();
  void Place();
  void AddShadow(engine::SceneObject& item);
  bool TracksAPlane() const;

  platform::ar::Pose _placementPose;
  bool _placementPoseIsValid = false;
  bool _isAgreementAccepted = false;
  // Set at placement and cleared on leaving: once placed, nothing places
  // again in this entry, even if the animal is destroyed meanwhile.
  bool _placed = false;
  engine::ListenerToken _acceptToken = 0;
  bool _acceptListening = false;
};

}  // namespace kelvorn
