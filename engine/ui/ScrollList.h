#pragma once
// A vertical list that scrolls under a finger. It stacks its children from
// its top edge down (each as tall as its own height, spacing between them),
// moved up by the scroll offset, and shows only the children that lie wholly
// inside its rectangle, so a row never spills over what is drawn around the
// list. A drag that begins on the list scrolls it; a finger moving up shows
// the rows further down. The offset stays between 0 and the overflow.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

class ScrollList : public Component {
 public:
  float spacing = 0;  // canvas units between rows

  float scroll() const { return _scroll; }  // canvas units scrolled past the top
  float maxScroll() const;                  // how far the rows reach below the list
  void ScrollTo(float offset);              // clamped; laid out at once
  void Layout();                            // places and shows the rows now

 protected:
  void Update() override;      // follows the drag
  void LateUpdate() override;  // rows added this frame are placed before the frame is drawn
  void OnDisable() override { _finger = -1; }

 private:
  float _scroll = 0;
  int _finger = -1;  // the finger dragging the list, or none
};

}  // namespace engine::ui
