/*
 * Fills the screen from the animal in the shared data, then passes that animal on when the button
 * is pressed. OnEnable reads the bag and adds the listener, and OnDisable takes it off. A press
 * asks the checker about AR support, and the answer picks the next screen.
 */
#include "game/animals/AnimalScreenController.h"

#include "engine/core/Runtime.h"
#include "engine/resources/Resources.h"
#include "game/animals/AnimalExtension.h"
#include "game/animals/ResourcesDirectories.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/encounter/SeeInArScreen.h"
#include "game/qr/ArSupportChecker.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"

namespace kelvorn {

void AnimalScreenController::OnEnable() {
  auto* sm = ScreenManager();
  // Without shared data, _animal keeps its former value and the widgets are not refilled.
  if (auto shared = sm ? sm->GetSharedData() : nullptr) {
    _animal = shared->GetObject<Animal>(SharedDataKeys::AnimalEnum, Animal::None);
    if (animalNameLocalize) animalNameLocalize->SetTerm(AnimalExtension::GetNameLocalizedTerm(_animal).value_or(""));
    const auto info = AnimalExtension::GetInfoLocalizedTerm(_animal);
    if (animalInfoLocalize) animalInfoLocalize->SetTerm(info.value_or(""));
    if (infoCard) infoCard->SetActive(info.has_value());
    if (animalImage)
      animalImage->sprite =
          engine::Resources::LoadTexture(ResourcesDirectories::Join(ResourcesDirectories::IMAGE, ToString(_animal)));
  }
  if (seeInArButton) _seeToken = seeInArButton->onClick.AddListener([this] { SeeInArOnClick(); });
}

void AnimalScreenController::OnDisable() {
  // Removes just this screen's listener by its token, so enabling again does not stack a second
  // one.
  if (seeInArButton) seeInArButton->onClick.RemoveListener(_seeToken);
  _seeToken = 0;
}

void AnimalScreenController::SeeInArOnClick() { LoadArScene(); }

void AnimalScreenController::LoadArScene() {
  auto bag = std::make_shared<SharedData>();
  bag->Put(SharedDataKeys::ScannedAnimal, _animal);
  auto* checker = ArSupportChecker::Instance();
  if (!checker) return;
  // The lambda holds the bag by shared pointer, which keeps it alive until the answer comes.
  StartRoutine(checker->IsArSupported([this, bag](bool supported) {
    auto* sm = ScreenManager();
    if (!sm) return;
    if (supported) {
      sm->ShowScreen<SeeInArScreen>(SceneNames::ArScene, bag, true, false);
    } else {
      // Same scene and same bag as the AR branch; only the screen type differs.
      sm->ShowScreen<SeeIn2dScreen>(SceneNames::ArScene, bag, true, false);
    }
  }));
}

}  // namespace kelvorn
