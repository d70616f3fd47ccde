/*
 * Stacks child rows downwards by rewriting their anchors, pivot and position, and hides those not
 * wholly inside. Update turns one finger's drag into a scroll offset; LateUpdate lays out again
 * each frame, so changed rows or sizes are picked up without a call.
 */
#include "engine/ui/ScrollList.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {

// Rows count whether active or not, because Layout hides rows and the scroll range must not shrink
// with them. Three rows of 40 with spacing 10 make 140; in a list 100 high, maxScroll is 40.
float ContentHeight(const SceneObject& list, float spacing) {
  float total = 0;
  int n = 0;
  for (SceneObject* child : list.children()) {
    auto* r = RectTransform::Of(*child);
    if (!r) continue;
    total += r->sizeDelta.y;
    ++n;
  }
  return n ? total + spacing * static_cast<float>(n - 1) : 0;
}

}  // namespace

float ScrollList::maxScroll() const {
  auto* r = RectTransform::Of(object());
  if (!r) return 0;
  return std::max(0.0f, ContentHeight(object(), spacing) - r->size().y);
}

void ScrollList::ScrollTo(float offset) {
  _scroll = std::clamp(offset, 0.0f, maxScroll());
  Layout();
}

void ScrollList::Layout() {
  auto* list = RectTransform::Of(object());
  if (!list) return;
  const float height = list->size().y;
  _scroll = std::clamp(_scroll, 0.0f, maxScroll());
  float top = 0;  // of the next row, below the list's top edge
  for (SceneObject* child : object().children()) {
    auto* r = RectTransform::Of(*child);
    if (!r) continue;
    const float rowHeight = r->sizeDelta.y;
    r->anchorMin = {0, 1};
    r->anchorMax = {1, 1};
    r->pivot = {0.5f, 1};
    r->sizeDelta.x = 0;
    // Measured from the list's top edge, y up. At scroll 40, a row with top 50 gets -10, which is
    // 10 units below the edge.
    r->anchoredPosition = {0, _scroll - top};
    const float shownTop = top - _scroll;
    // a small tolerance, so rounding never hides a row that fits
    const bool inside = shownTop >= -0.5f && shownTop + rowHeight <= height + 0.5f;
    // The list owns its rows' active flag: a row switched off elsewhere is switched on again once
    // it fits.
    if (child->activeSelf() != inside) child->SetActive(inside);
    top += rowHeight + spacing;
  }
}

void ScrollList::Update() {
  Input& in = Input::Of(runtime());
  auto* rect = RectTransform::Of(object());
  if (!rect) return;
  const Canvas* canvas = CanvasOf(object());
  const float scale = canvas && canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1;
  for (const Touch& t : in.touches()) {
    if (_finger < 0 && t.phase == TouchPhase::Began && rect->WorldRect().Contains(t.position)) _finger = t.fingerId;
    if (t.fingerId != _finger) continue;
    // Pixels become canvas units: 30 pixels at scale 2 scroll 15.
    if (t.phase == TouchPhase::Moved) ScrollTo(_scroll + t.deltaPosition.y / scale);
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) _finger = -1;
  }
}

void ScrollList::LateUpdate() { Layout(); }

}  // namespace engine::ui
