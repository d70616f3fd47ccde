#pragma once
// The smallest UI a test needs: a runtime with a screen of a chosen size and
// one root canvas, and helpers that place elements by their bottom-left
// corner in canvas units.

#include <string>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace uitest {

using namespace engine;
using namespace engine::ui;

struct UiScene {
  Runtime rt;
  Input& input = Input::Of(rt);
  Canvas* canvas = nullptr;

  explicit UiScene(int width = 1080, int height = 1920) {
    input.SetScreenSize(width, height);
    canvas = &rt.CreateObject("Canvas").AddComponent<Canvas>();
  }

  // An element with its pivot and anchors at the parent's bottom-left corner.
  RectTransform& Element(const std::string& name, Vec2 corner, Vec2 size, SceneObject* parent = nullptr) {
    auto& o = rt.CreateObject(name, parent ? parent : &canvas->object());
    auto& r = o.AddComponent<RectTransform>();
    r.Place({0, 0}, corner, size, {0, 0});
    return r;
  }

  Image& AddImage(const std::string& name, Vec2 corner, Vec2 size, SceneObject* parent = nullptr) {
    return Element(name, corner, size, parent).object().AddComponent<Image>();
  }

  Button& AddButton(const std::string& name, Vec2 corner, Vec2 size, SceneObject* parent = nullptr) {
    auto& image = AddImage(name, corner, size, parent);
    auto& b = image.object().AddComponent<Button>();
    b.targetGraphic = &image;
    return b;
  }

  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) rt.Step(1.0 / 60);
  }

  // A finger down and up at p, and the frames to see both.
  void Tap(Vec2 p, int finger = 0) {
    input.Tap(p, finger);
    Frames(2);
  }
};

}  // namespace uitest
