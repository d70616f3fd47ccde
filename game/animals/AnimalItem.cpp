#include "game/animals/AnimalItem.h"

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/animals/AnimalScreenController.h"
#include "game/screens/ScreenManager.h"

namespace kelvorn {

void AnimalItem::OnEnable() {
  bool collected = runtime().prefs().HasKey(ToString(animal));
  if (animalButton) animalButton->interactable = collected;
  if (animalName) animalName->SetEnabled(collected);
  if (notCollectedMask) {
    notCollectedMask->SetEnabled(!collected);
    // What is drawn on the mask (its "?") goes with it; a mask on the tile's
    // own object must not take the tile away.
    if (&notCollectedMask->object() != &object()) notCollectedMask->object().SetActive(!collected);
  }
  if (animalButton)
    animalButton->onClick.AddListener([this] {
      auto bag = std::make_shared<SharedData>();
      bag->Put(SharedDataKeys::AnimalEnum, animal);
      if (auto* sm = ScreenManager::Instance()) sm->ShowScreen<AnimalScreenController>(bag, true, false);
    });
}

void AnimalItem::OnDisable() {
  if (animalButton) animalButton->onClick.RemoveAllListeners();
}

}  // namespace kelvorn
