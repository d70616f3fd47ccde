#pragma once
// The info overlay: five pages of how to play, paged with two arrows or a
// swipe, a row of five dots whose highlight follows the page, and two links
// to the venue's site (the home code archive and the privacy policy). Made
// from a template over the current screen and destroyed by its back button;
// closing it for the first time after installation plays the intro video.

#include <array>

#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

namespace kelvorn {

class InfoScreenController : public engine::Component {
 public:
  static constexpr int Pages = 5;

  /* AUTHORED */
  engine::Ref<engine::SceneObject> objectParent;             // root of the overlay
  std::array<engine::TexturePtr, Pages> SpriteArray;         // one picture per page
  engine::Ref<engine::SceneObject> InfoImage;                // its image shows the current page's picture
  engine::Ref<engine::SceneObject> ArrowL;                   // previous page
  engine::Ref<engine::SceneObject> ArrowR;                   // next page
  std::array<engine::Ref<engine::SceneObject>, Pages> CirclesArray;  // one dot per page
  engine::Ref<engine::SceneObject> BlueCircle;               // the highlight on the current dot
  engine::Ref<engine::ui::Button> backButton;
  engine::Ref<engine::ui::Button> downloadQR;
  engine::Ref<engine::ui::Button> privacyBTN;

  int i = 0;                 // the current page, 0 to 4
  int currentListIndex = 0;  // kept in step with i
  engine::Ref<engine::ui::RectTransform> infoContent;  // the strip that slides when paging
  engine::Vec2 startPose;    // infoContent's anchored position before the first frame

  void NextInfo();                     // right arrow
  void PreviousInfo();                 // left arrow
  void SwipeScreen(int direction);     // -1: next page, 1: previous page
  engine::Routine Swipe(int direction);

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void ShowPage(int page);
  void MoveCircle(int page);
  void LogPosition();
  void Close();
  void CloseAndPlay();
  static void Open(bool archive);
};

}  // namespace kelvorn
