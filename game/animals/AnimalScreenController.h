#pragma once
// One animal of the collection: picture, name, information text, and a
// button to meet it again.

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/animals/Animal.h"
#include "game/screens/ScreenScript.h"
#include "platform/l10n/Localizer.h"

namespace kelvorn {

class AnimalScreenController : public ScreenScript {
 public:
  engine::Ref<platform::l10n::Localizer> animalNameLocalize;
  engine::Ref<platform::l10n::Localizer> animalInfoLocalize;
  engine::Ref<engine::ui::Image> animalImage;
  engine::Ref<engine::ui::Button> seeInArButton;
  // Optional: what frames the information text, drawn only when the animal
  // has one (the end animal has none, and an empty card reads as broken).
  engine::Ref<engine::SceneObject> infoCard;

  Animal animal() const { return _animal; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SeeInArOnClick();
  void LoadArScene();

  Animal _animal = Animal::None;
  engine::ListenerToken _seeToken = 0;
};

}  // namespace kelvorn
