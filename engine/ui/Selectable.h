#pragma once
// Base of the widgets a touch can press: button, toggle, input field.
//
// The event system presses the nearest selectable above the top-most ray
// cast target under a touch, and clicks it when the same touch ends over it
// again. A selectable takes part only while it is interactable and active
// and enabled.

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

class EventSystem;

class Selectable : public Component {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // the graphic that shows it (for the renderer's states)
  // Drawn instead of the target graphic's colour while not interactable, so
  // a control that cannot be pressed looks it; none: no change.
  std::optional<Color> disabledColor;

  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }

 protected:
  friend class EventSystem;
  virtual void OnPointerClick() {}  // a touch began and ended on it
};

}  // namespace engine::ui
