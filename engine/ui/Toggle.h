#pragma once
// A check box: a click flips isOn and raises onValueChanged with the new
// value. The checkmark graphic is enabled exactly while it is on.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class Toggle : public Selectable {
 public:
  Ref<Graphic> graphic;        // the checkmark
  Event<bool> onValueChanged;  // the new value

  bool isOn() const { return _isOn; }
  void SetIsOn(bool on);                // raises onValueChanged when it changes
  void SetIsOnWithoutNotify(bool on);   // for scene builders and restores
  bool Click();                         // flips it as a tap would; false when not interactable

 protected:
  void OnEnable() override { ShowCheckmark(); }
  void OnPointerClick() override { Click(); }

 private:
  void ShowCheckmark();
  bool _isOn = false;
};

}  // namespace engine::ui
