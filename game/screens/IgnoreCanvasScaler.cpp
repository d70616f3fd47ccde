/*
 * Sets the object's local scale from the screen size and the settings of the nearest canvas above
 * it. It runs once on waking, then from a stage hook whenever the size differs from the stored
 * one.
 */
#include "game/screens/IgnoreCanvasScaler.h"

#include "engine/core/Runtime.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"

namespace kelvorn {

void IgnoreCanvasScaler::Awake() { UpdateScale(); }

void IgnoreCanvasScaler::OnEnable() {
  _hook = runtime().AddStageHook(engine::Stage::UiEvents, [this] {
    if (engine::Screen::width() != _currentResolution[0] || engine::Screen::height() != _currentResolution[1])
      UpdateScale();
  });
}

void IgnoreCanvasScaler::OnDisable() {
  runtime().RemoveStageHook(engine::Stage::UiEvents, _hook);
  _hook = 0;
}

void IgnoreCanvasScaler::UpdateScale() {
  engine::ui::CanvasScaler* scaler = nullptr;
  for (auto* o = &object(); o; o = o->parent())
    if (o->GetComponent<engine::ui::Canvas>()) {
      scaler = o->GetComponent<engine::ui::CanvasScaler>();
      break;
    }
  int w = engine::Screen::width(), h = engine::Screen::height();
  // Returning before the size is stored keeps the mismatch, so the hook tries again.
  if (!scaler || w < 1) return;
  _currentResolution[0] = w;
  _currentResolution[1] = h;
  float m = scaler->matchWidthOrHeight;
  // With reference 1920x1080, screen 960x540 and m 0.5: 2 * 0.5 + 2 * 0.5 = 2.
  float s = scaler->referenceResolution.x / w * m + scaler->referenceResolution.y / h * (1 - m);
  object().SetLocalScale({s, s, s});
}

}  // namespace kelvorn
