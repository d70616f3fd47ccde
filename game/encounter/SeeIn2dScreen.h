#pragma once
// The 2D encounter screen: the scanned animal in front of a fixed camera,
// its rescue, Take with the cheer, and the way back to the menu.

#include "game/encounter/EncounterScreen.h"

namespace kelvorn {

class SeeIn2dScreen : public EncounterScreen {
 public:
  /* AUTHORED, besides the shared ones */
  engine::Ref<engine::SceneObject> blurPlane;
  engine::Ref<engine::SceneObject> nonArBackgroundPlane;
  engine::Ref<engine::SceneObject> tooClosePopup;
  engine::Ref<engine::SceneObject> fadeImage;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // The end animal keeps the location its entry stored: the score screen
  // reads it to offer sending a maze game's score. Others store "".
  QrCodeLocation TakeMarkLocation() const override {
    return _animal == Animal::BlueWhaleWithMom ? _scannedLocation : QrCodeLocation::None;
  }
};

}  // namespace kelvorn
