/*
 * Finds texts and buttons as a player would meet them. Draw order supplies the active graphics,
 * Draws and a screen overlap test narrow them to visible ones, and a simulated press at a button's
 * centre decides whether it can be reached.
 */
#include "engine/ui/UiFinds.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {
namespace {

// Any overlap counts, but merely touching an edge does not. The graphic must have a RectTransform;
// Seen asks Draws first, and Graphic::Draws is false without one.
bool OnScreen(Runtime& runtime, const Graphic& g) {
  Rect r = g.rectTransform()->WorldRect();
  Vec2 screen = Input::Of(runtime).screenSize();
  return r.x < screen.x && r.y < screen.y && r.x + r.width > 0 && r.y + r.height > 0;
}

bool InDrawOrder(const std::vector<Graphic*>& drawn, const Graphic& g) {
  return std::find(drawn.begin(), drawn.end(), &g) != drawn.end();
}

bool Seen(Runtime& runtime, const Graphic& g) { return g.Draws() && OnScreen(runtime, g); }

// A finger at its centre, on the screen, lands on it and not on something
// drawn over it.
bool Pressable(Runtime& runtime, Button& b) {
  if (!b.isActiveAndEnabled()) return false;
  auto* r = b.GetComponent<RectTransform>();
  if (!r) return false;
  Vec2 at = r->WorldCenter();
  Vec2 screen = Input::Of(runtime).screenSize();
  if (at.x < 0 || at.y < 0 || at.x >= screen.x || at.y >= screen.y) return false;
  // A covering graphic makes this fail, even one that belongs to no selectable. A non-interactable
  // button still passes, since SelectableAt does not test that.
  return SelectableAt(runtime, at) == &b;
}

// The button a label belongs to.
Button* NearestButton(const Text& label) {
  for (const SceneObject* o = &label.object(); o; o = o->parent())
    for (Button* b : o->GetComponents<Button>())
      if (b->isActiveAndEnabled()) return b;
  return nullptr;
}

}  // namespace

bool IsVisible(Runtime& runtime, const Graphic& g) {
  // Seen goes first, so the draw list is built only for a graphic that passes it. Being covered by
  // another graphic is not considered.
  return Seen(runtime, g) && InDrawOrder(GraphicsInDrawOrder(runtime), g);
}

std::vector<VisibleText> VisibleTexts(Runtime& runtime) {
  std::vector<VisibleText> out;
  for (Graphic* g : GraphicsInDrawOrder(runtime))
    if (auto* t = dynamic_cast<Text*>(g); t && Seen(runtime, *t)) out.push_back({t->object().name(), t->text});
  return out;
}

Button* FindButtonByLabel(Runtime& runtime, std::string_view label) {
  auto drawn = GraphicsInDrawOrder(runtime);
  // Walks from the top-most down, so of several equal labels the front one wins. A label whose
  // button cannot be pressed is passed over and the search goes on.
  for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
    auto* t = dynamic_cast<Text*>(*it);
    if (!t || t->text != label || !Seen(runtime, *t)) continue;
    if (Button* b = NearestButton(*t); b && Pressable(runtime, *b)) return b;
  }
  return nullptr;
}

Button* FindButton(Runtime& runtime, std::string_view objectName) {
  for (Button* b : runtime.FindObjectsOfType<Button>())
    if (b->object().name() == objectName && Pressable(runtime, *b)) return b;
  return nullptr;
}

}  // namespace engine::ui
