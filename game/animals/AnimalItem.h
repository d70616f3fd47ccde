#pragma once
// One tile of the collection: pressable, named and unmasked only once its
// animal has been taken.

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/animals/Animal.h"

namespace kelvorn {

class AnimalItem : public engine::Component {
 public:
  Animal animal = Animal::None;
  engine::Ref<engine::ui::Button> animalButton;
  engine::Ref<engine::ui::Text> animalName;
  engine::Ref<engine::ui::Image> notCollectedMask;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace kelvorn
