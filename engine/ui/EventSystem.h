#pragma once
// engine::ui::EventSystem: the UI event pass and the UI ray cast.
//
// One per runtime, made by the first Canvas that wakes (or by Of). It runs in
// the runtime's UiEvents stage, right after the input snapshot:
//  - brings every UI element's scene transform in step with its layout;
//  - follows the first touch only: when it begins, the nearest active
//    selectable above the top-most ray cast target under it is pressed; when
//    it ends over the same selectable, still interactable, that one is
//    clicked (a button's onClick, a toggle's flip, an input field's focus).
//    A cancelled touch clicks nothing;
//  - feeds swipe detectors whose rectangle the first touch began on;
//  - feeds the focused input field with this frame's typing.
// The UI does not consume touches: game code sees every touch in Input and
// asks RaycastAll where it must.
//
// Ray cast targets: enabled graphics with raycastTarget set, on active
// objects under a canvas, whatever their alpha, whose world rectangle holds
// the point; the canvas with the higher sortingOrder is on top, then later
// in the hierarchy is on top (children over their parent, later siblings over
// earlier ones).

#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/math/Math.h"

namespace engine::detail {
template <typename T>
T& ServiceOf(Runtime&, Stage);
}

namespace engine::ui {

class Graphic;
class InputField;
class Selectable;
class SwipeDetector;

class EventSystem {
 public:
  static EventSystem& Of(Runtime& runtime);  // this runtime's, made on first use
  static EventSystem& Current();             // Of(Runtime::Current())

  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  std::vector<Graphic*> RaycastAll(Vec2 screenPoint) const;  // top-most first
  Selectable* pressed() const { return _pressed.get(); }     // held by the first touch, if any
  InputField* focused() const;                               // the field taking typed text

 private:
  template <typename T>
  friend T& engine::detail::ServiceOf(Runtime&, Stage);
  friend class InputField;
  explicit EventSystem(Runtime& runtime) : _runtime(runtime) {}
  void RunStage();
  void Focus(InputField* field);  // the previous field ends its edit
  Selectable* SelectableAt(Vec2 screenPoint) const;

  Runtime& _runtime;
  int _pointerId = -1;
  Ref<Selectable> _pressed;
  struct Swipe {
    Ref<SwipeDetector> detector;
    Vec2 from;
  };
  std::vector<Swipe> _swipes;
  Ref<InputField> _focused;
};

// Active, enabled graphics under canvases, back to front: the order the
// renderer draws them and the reverse of ray cast order.
std::vector<Graphic*> GraphicsInDrawOrder(Runtime& runtime);
// Graphics under a screen point, top-most first (see EventSystem).
std::vector<Graphic*> RaycastAll(Runtime& runtime, Vec2 screenPoint);
// What a finger there presses: the nearest active selectable on or above the
// top-most ray cast target; nullptr when that target belongs to none.
Selectable* SelectableAt(Runtime& runtime, Vec2 screenPoint);

}  // namespace engine::ui
