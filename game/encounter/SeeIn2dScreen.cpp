/*
 * Sets up the 2D encounter on enable and hands the leaving to StopEncounter. The order matters:
 * the shared data gives the template path, so it is read before the animal is created, and the
 * automatic collection comes after that reading.
 */
#include "game/encounter/SeeIn2dScreen.h"

#include "engine/render/QuadRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/encounter/AnimalController.h"

namespace kelvorn {
namespace {

template <typename T>
void SwitchOff(engine::SceneObject* o) {
  if (!o) return;
  // Only the component is disabled; the object and its children stay active.
  if (auto* c = o->GetComponent<T>()) c->SetEnabled(false);
}

}  // namespace

void SeeIn2dScreen::OnEnable() {
  // The fixed 2D camera needs none of the proximity effects.
  SwitchOff<engine::QuadRenderer>(blurPlane.get());
  if (tooClosePopup) {
    SwitchOff<engine::ui::Image>(tooClosePopup.get());
    if (tooClosePopup->childCount() > 0) SwitchOff<engine::ui::Text>(tooClosePopup->GetChild(0));
  }
  SwitchOff<engine::ui::Image>(fadeImage.get());
  if (nonArBackgroundPlane) nonArBackgroundPlane->SetActive(true);

  // The effects are already off here, so an entry without shared data still shows the plain
  // background.
  if (!ReadSharedData()) return;
  CollectAutomaticallyIfCan();

  _placedItem = engine::Ref<engine::SceneObject>(engine::Resources::Instantiate(_animalTemplateToBePlacedOn));
  if (_placedItem)
    if (auto* controller = _placedItem->GetComponent<AnimalController>()) controller->SetUpFor2dScene();

  if (!_isCollected) StartRoutine(ShowBubbleWithAnimalChat());
  ListenToTake();
  ShowTimerAndScore();
}

void SeeIn2dScreen::OnDisable() { StopEncounter(); }

}  // namespace kelvorn
