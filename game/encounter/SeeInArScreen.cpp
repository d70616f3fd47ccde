#include "game/encounter/SeeInArScreen.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "game/encounter/CoachingOverlayManager.h"
#include "game/encounter/Vector2Extension.h"
#include "game/encounter/WarningPopupController.h"
#include "game/qr/ArSupportChecker.h"
#include "platform/ar/ARAnchorManager.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/ARRaycastManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/ARSessionOrigin.h"

namespace kelvorn {

namespace {

// A soft dark patch, wider than deep, darkest in the middle; made once.
engine::TexturePtr FloorShadow() {
  static const engine::TexturePtr shadow = [] {
    constexpr int w = 64, h = 32;
    auto t = std::make_shared<engine::Texture>(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float dx = (x + 0.5f) / (w / 2.0f) - 1, dy = (y + 0.5f) / (h / 2.0f) - 1;
        const float edge = std::clamp((1 - std::sqrt(dx * dx + dy * dy)) * 1.6f, 0.0f, 1.0f);
        t->SetPixel(x, y, {0.06f, 0.08f, 0.1f, SeeInArScreen::ShadowDarkness * edge * edge * (3 - 2 * edge)});
      }
    t->Apply();
    return t;
  }();
  return shadow;
}

}  // namespace

void SeeInArScreen::Awake() {
  EncounterScreen::Awake();
  if (auto* checker = ArSupportChecker::Instance()) {
    StartRoutine(checker->IsArSupported([this](bool supported) {
      if (!supported) return;
      if (arSession && !arSession->enabled()) arSession->SetEnabled(true);
      if (arSessionOrigin && !arSessionOrigin->enabled()) arSessionOrigin->SetEnabled(true);
    }));
  }
}

void SeeInArScreen::OnEnable() {
  // The photo listeners come first: the ArScreenPhoto on this object is
  // enabled before this screen.
  if (!ReadSharedData()) return;
  CollectAutomaticallyIfCan();

  // At home the warning comes before every animal; in the maze only before
  // the start animal.
  if ((_scannedLocation == QrCodeLocation::Home || _animal == Animal::BlueWhale) && warningPopupController) {
    warningPopupController->Show();
    _acceptToken = warningPopupController->OnAccept.AddListener([this] { AcceptWarningAgreement(); });
    _acceptListening = true;
  } else {
    AcceptWarningAgreement();
  }

  ListenToTake();
  ShowTimerAndScore();
}

void SeeInArScreen::OnDisable() {
  StopEncounter();
  if (_acceptListening && warningPopupController) warningPopupController->OnAccept.RemoveListener(_acceptToken);
  _acceptListening = false;
  _acceptToken = 0;
  _placementPose = {};
  _placementPoseIsValid = false;
  _placed = false;
}

void SeeInArScreen::OnDestroy() {
  if (arSession) arSession->Reset();
}

bool SeeInArScreen::TracksAPlane() const { return arPlaneManager && arPlaneManager->trackablesCount() > 0; }

void SeeInArScreen::AcceptWarningAgreement() {
  if (TracksAPlane()) {
    if (coachingOverlayManager) coachingOverlayManager->ShowTapToPlace(tapToPlaceTerm);
    StartRoutine(HideTapToPlace());
  } else {
    if (coachingOverlayManager) coachingOverlayManager->ShowCrossPlatformFindAPlane(moveYourPhoneTerm);
    StartRoutine(HideCrossPlatformFindAPlane());
  }
  _isAgreementAccepted = true;
}

engine::Routine SeeInArScreen::HideCrossPlatformFindAPlane() {
  while (!TracksAPlane()) co_await engine::NextFrame{};
  if (coachingOverlayManager)
    coachingOverlayManager->FadeOffCurrentUI([this] { HideCrossPlatformFindAPlaneFinished(); });
  else
    HideCrossPlatformFindAPlaneFinished();
}

void SeeInArScreen::HideCrossPlatformFindAPlaneFinished() {
  if (coachingOverlayManager) coachingOverlayManager->ShowTapToPlace(tapToPlaceTerm);
  StartRoutine(HideTapToPlace());
}

engine::Routine SeeInArScreen::HideTapToPlace() {
  while (!_placed) co_await engine::NextFrame{};
  if (coachingOverlayManager) coachingOverlayManager->FadeOffCurrentUI({});
}

void SeeInArScreen::Update() {
  if (!_isAgreementAccepted || _placed) return;
  UpdatePlacementPose();
  UpdatePlacementIndicator();

  auto& input = engine::Input::Of(runtime());
  if (input.touchCount() == 0) return;
  // Only the frame in which a touch begins counts: a finger held since
  // before the pose was valid never places.
  const engine::Touch& touch = input.GetTouch(0);
  if (touch.phase != engine::TouchPhase::Began) return;
  if (Vector2Extension::IsPointerOverUIObject(touch.position)) return;
  if (_placed || !_placementPoseIsValid) return;
  Place();
}

void SeeInArScreen::Place() {
  engine::SceneObject* item =
      engine::Resources::Instantiate(_animalTemplateToBePlacedOn, _placementPose.position, _placementPose.rotation);
  _placed = true;
  _placedItem = engine::Ref<engine::SceneObject>(item);
  if (item) {
    // Turned towards the camera on the horizontal only, then upright
    // whatever the plane's tilt, and a little past facing it.
    if (arCamera) {
      const engine::Vec3 camera = arCamera->object().position();
      item->LookAt({camera.x, item->position().y, camera.z});
    }
    const float yaw = item->eulerAngles().y;
    item->SetEulerAngles({0, yaw + TurnPastCamera, 0});
    AddShadow(*item);
  }
  if (placementIndicator) placementIndicator->SetActive(false);
  if (arPlaneManager) arPlaneManager->SetEnabled(false);

  // Without an anchor the animal stays where it was put.
  platform::ar::ARAnchor* anchor = arAnchorManager ? arAnchorManager->AddAnchor(_placementPose) : nullptr;
  if (anchor && item) item->SetParent(&anchor->object(), true);
  if (!anchor) engine::LogWarning("No anchor could be made for the placed animal; it stays unanchored.");

  if (!_isCollected) StartRoutine(ShowBubbleWithAnimalChat());
}

// Without it the animal seems to float over the floor rather than stand in
// the room. It lies on the floor under the picture, on the placed root, so
// the animal's own motion and rescues leave it alone; it takes no touches.
void SeeInArScreen::AddShadow(engine::SceneObject& item) {
  engine::SceneObject& shadow = runtime().CreateObject(std::string(ShadowName), &item);
  shadow.SetLayer(item.layer());
  shadow.SetLocalPosition({0, 0.01f, 0});
  shadow.SetLocalEulerAngles({90, 0, 0});
  auto& quad = shadow.AddComponent<engine::QuadRenderer>();
  quad.texture = FloorShadow();
  quad.size = ShadowSize;
}

void SeeInArScreen::UpdatePlacementPose() {
  engine::Vec2 centre{0, 0};
  if (arCamera) {
    const engine::Vec3 p = arCamera->ViewportToScreenPoint({0.5f, 0.5f, 0});
    centre = {p.x, p.y};
  }
  std::vector<platform::ar::ARRaycastHit> hits;
  if (arRaycastManager) arRaycastManager->Raycast(centre, hits, PlacementMask);
  _placementPoseIsValid = !hits.empty();
  // Without a hit the old pose stays, only marked not valid.
  if (_placementPoseIsValid) _placementPose = hits.front().pose;
}

void SeeInArScreen::UpdatePlacementIndicator() {
  if (!placementIndicator) return;
  if (_placed || !_placementPoseIsValid) {
    placementIndicator->SetActive(false);
    return;
  }
  placementIndicator->SetActive(true);
  placementIndicator->SetPosition(_placementPose.position);
  placementIndicator->SetRotation(_placementPose.rotation);
}

}  // namespace kelvorn
