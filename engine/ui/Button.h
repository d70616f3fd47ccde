#pragma once
// A button: raises onClick when tapped while interactable.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class Button : public Selectable {
 public:
  Event<> onClick;

  // Clicks from code (tests, the simulator) as a tap would: only while
  // interactable and active. True when onClick was raised.
  bool Click();

 protected:
  void OnPointerClick() override { Click(); }
};

}  // namespace engine::ui
