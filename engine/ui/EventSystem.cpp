/*
 * Sorts the runtime's graphics into draw order, answers ray casts by walking that order backwards,
 * and runs the per-frame UI pass. RunStage syncs the layout, follows one touch from press to
 * release, then hands typing to the focused field. The pressed widget, finger id and swipe starts
 * are kept in members between frames and tested again on release, since the scene may have changed
 * by then.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/input/RuntimeService.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/SwipeDetector.h"

namespace engine::ui {

EventSystem& EventSystem::Of(Runtime& runtime) {
  Input::Of(runtime);  // the snapshot stage before this one
  return detail::ServiceOf<EventSystem>(runtime, Stage::UiEvents);
}

EventSystem& EventSystem::Current() { return Of(Runtime::Current()); }

void Canvas::Awake() { EventSystem::Of(runtime()); }

/* ---- ray cast ---- */

std::vector<Graphic*> GraphicsInDrawOrder(Runtime& runtime) {
  struct Entry {
    Graphic* graphic;
    int order;
  };
  std::vector<Entry> entries;
  for (Graphic* g : runtime.FindObjectsOfType<Graphic>()) {
    if (!g->isActiveAndEnabled() || !g->rectTransform()) continue;
    Canvas* c = g->canvas();
    if (!c || !c->isActiveAndEnabled()) continue;
    entries.push_back({g, c->sortingOrder});
  }
  // Stability matters: graphics with equal sortingOrder keep the order FindObjectsOfType gave
  // them, and ray casts reverse that same order. Orders 1, 0, 0 become 0, 0, 1 with the two zeros
  // unswapped.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
  std::vector<Graphic*> out;
  out.reserve(entries.size());
  for (auto& e : entries) out.push_back(e.graphic);
  return out;
}

std::vector<Graphic*> RaycastAll(Runtime& runtime, Vec2 screenPoint) {
  auto drawn = GraphicsInDrawOrder(runtime);
  std::vector<Graphic*> hits;
  for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
    if ((*it)->raycastTarget && (*it)->rectTransform()->WorldRect().Contains(screenPoint)) hits.push_back(*it);
  return hits;
}

std::vector<Graphic*> EventSystem::RaycastAll(Vec2 screenPoint) const {
  return ui::RaycastAll(_runtime, screenPoint);
}

Selectable* EventSystem::SelectableAt(Vec2 screenPoint) const { return ui::SelectableAt(_runtime, screenPoint); }

Selectable* SelectableAt(Runtime& runtime, Vec2 screenPoint) {
  auto hits = RaycastAll(runtime, screenPoint);
  if (hits.empty()) return nullptr;
  // Only the top-most hit is followed, so a graphic with no selectable above it blocks whatever
  // lies beneath. Interactability is not tested here; RunStage does that, so a non-interactable
  // button does not pass the touch on to an ancestor.
  for (const SceneObject* o = &hits.front()->object(); o; o = o->parent())
    for (Selectable* s : o->GetComponents<Selectable>())
      if (s->isActiveAndEnabled()) return s;
  return nullptr;
}

/* ---- the pass ---- */

InputField* EventSystem::focused() const {
  InputField* f = _focused.get();
  return f && f->isFocused() ? f : nullptr;
}

void EventSystem::Focus(InputField* field) {
  InputField* old = focused();
  // Stored before the old field is deactivated, so code run by that call already finds the new
  // field in _focused.
  _focused = field;
  if (old && old != field) old->DeactivateInputField();
}

void EventSystem::RunStage() {
  for (RectTransform* r : _runtime.FindObjectsOfType<RectTransform>()) r->SyncTransform();

  Input& in = Input::Of(_runtime);
  if (in.touchCount() > 0) {
    const Touch& t = in.GetTouch(0);
    if (t.phase == TouchPhase::Began) {
      _pointerId = t.fingerId;
      Selectable* s = SelectableAt(t.position);
      _pressed = s && s->IsInteractable() ? s : nullptr;
      // Compared with s rather than _pressed: a touch on the focused field keeps its edit, while
      // one on empty space (s null) ends it.
      if (InputField* f = focused(); f && f != s) f->DeactivateInputField();
      _swipes.clear();
      for (SwipeDetector* d : _runtime.FindObjectsOfType<SwipeDetector>()) {
        auto* r = RectTransform::Of(d->object());
        if (d->isActiveAndEnabled() && r && r->WorldRect().Contains(t.position))
          _swipes.push_back({d, t.position});
      }
    } else if (t.fingerId == _pointerId &&
               (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)) {
      // The press is moved into locals and the members are cleared before any handler runs, so a
      // handler sees no press in progress and the swipe loop does not iterate a member. A
      // cancelled touch needs this reset too.
      Ref<Selectable> pressed = _pressed;
      auto swipes = std::move(_swipes);
      _pressed.reset();
      _swipes.clear();
      _pointerId = -1;
      if (t.phase == TouchPhase::Ended) {
        Selectable* s = SelectableAt(t.position);
        if (s && s == pressed.get() && s->IsInteractable())
          Runtime::Guard("a UI click", [s] { s->OnPointerClick(); });
        // The click handler above may have disabled a detector, so each is fetched and tested
        // again just before judging.
        for (auto& sw : swipes)
          if (SwipeDetector* d = sw.detector.get(); d && d->isActiveAndEnabled())
            Runtime::Guard("a swipe", [&] { d->Judge(sw.from, t.position); });
      }
    }
  }

  // Asked after the touch is handled, so a field whose edit the touch just ended gets none of this
  // frame's typing.
  if (InputField* f = focused(); f && f->isActiveAndEnabled()) {
    Runtime::Guard("typing", [&] { f->Type(in); });
  }
}

}  // namespace engine::ui
