#include "engine/ui/UiFinds.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {
namespace {

bool OnScreen(Runtime& runtime, const Graphic& g) {
  Rect r = g.rectTransform()->WorldRect();
  Vec2 screen = Input::Of(runtime).screenSize();
  return r.x < screen.x && r.y < screen.y && r.x + r.width > 0 && r.y + r.height > 0;
}

bool Visible(Runtime& runtime, const Text& t) {
  return !t.text.empty() && t.color.a > 0 && OnScreen(runtime, t);
}

}  // namespace

std::vector<VisibleText> VisibleTexts(Runtime& runtime) {
  std::vector<VisibleText> out;
  for (Graphic* g : GraphicsInDrawOrder(runtime))
    if (auto* t = dynamic_cast<Text*>(g); t && Visible(runtime, *t)) out.push_back({t->object().name(), t->text});
  return out;
}

Button* FindButtonByLabel(Runtime& runtime, std::string_view label) {
  auto drawn = GraphicsInDrawOrder(runtime);
  for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
    auto* t = dynamic_cast<Text*>(*it);
    if (!t || t->text != label || !Visible(runtime, *t)) continue;
    for (const SceneObject* o = &t->object(); o; o = o->parent())
      for (Button* b : o->GetComponents<Button>())
        if (b->isActiveAndEnabled()) return b;
  }
  return nullptr;
}

Button* FindButton(Runtime& runtime, std::string_view objectName) {
  for (Button* b : runtime.FindObjectsOfType<Button>())
    if (b->isActiveAndEnabled() && b->object().name() == objectName) return b;
  return nullptr;
}

}  // namespace engine::ui
