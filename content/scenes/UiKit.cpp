/*
 * Turns plain arguments into scene objects carrying layout, picture and text components. Node and
 * Fill are the base: both create a child under a parent, one with a fixed size at an anchor, the
 * other stretched with insets. MakeButton and MakePage build on them and on AddImage, AddText and
 * AddTerm, which add components to an object they are given. The functions return references, so
 * callers can go on adjusting what was made.
 */
#include "content/scenes/UiKit.h"

#include "engine/ui/CanvasScaler.h"

namespace kelvorn::content {

using engine::SceneObject;
using engine::Vec2;

SceneObject& MakeCanvas(engine::Runtime& rt, std::string name, int sortingOrder) {
  auto& o = rt.CreateObject(std::move(name));
  auto& canvas = o.AddComponent<engine::ui::Canvas>();
  canvas.sortingOrder = sortingOrder;
  auto& scaler = o.AddComponent<engine::ui::CanvasScaler>();
  scaler.uiScaleMode = engine::ui::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {1080, 1920};
  scaler.matchWidthOrHeight = 0.5f;
  return o;
}

SceneObject& Node(engine::Runtime& rt, std::string name, SceneObject& parent, Vec2 anchor, Vec2 position,
                  Vec2 size, Vec2 pivot) {
  auto& o = rt.CreateObject(std::move(name), &parent);
  o.AddComponent<engine::ui::RectTransform>().Place(anchor, position, size, pivot);
  return o;
}

SceneObject& Fill(engine::Runtime& rt, std::string name, SceneObject& parent, float left, float bottom, float right,
                  float top) {
  auto& o = rt.CreateObject(std::move(name), &parent);
  o.AddComponent<engine::ui::RectTransform>().Stretch(left, bottom, right, top);
  return o;
}

engine::ui::Image& AddImage(SceneObject& o, engine::Color color, engine::TexturePtr sprite, bool raycastTarget) {
  auto& image = o.AddComponent<engine::ui::Image>();
  image.color = color;
  image.sprite = std::move(sprite);
  image.raycastTarget = raycastTarget;
  return image;
}

engine::ui::Text& AddText(SceneObject& o, std::string text, int fontSize, engine::Color color,
                          engine::ui::TextAnchor alignment, bool bold) {
  auto& t = o.AddComponent<engine::ui::Text>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  t.color = color;
  t.alignment = alignment;
  t.bold = bold;
  // Text lets touches through, so a label lying over a button does not take them from its plate.
  t.raycastTarget = false;
  return t;
}

platform::l10n::Localizer& AddTerm(SceneObject& o, std::string term, int fontSize, engine::Color color,
                                   engine::ui::TextAnchor alignment, bool bold) {
  // The text starts empty, since the words belong to the term, and it is already on the object
  // when the Localizer is added.
  AddText(o, "", fontSize, color, alignment, bold);
  auto& l = o.AddComponent<platform::l10n::Localizer>();
  l.term = std::move(term);
  return l;
}

engine::ui::Button& MakeButton(engine::Runtime& rt, std::string name, SceneObject& parent, Vec2 anchor,
                               Vec2 position, Vec2 size, const ButtonStyle& style) {
  auto& o = Node(rt, name, parent, anchor, position, size);
  // A picture gets plain white; style.plate counts only when there is no sprite.
  engine::Color plateColor = style.sprite ? Palette::White : style.plate;
  auto& plate = AddImage(o, plateColor, style.sprite, true);
  auto& button = o.AddComponent<engine::ui::Button>();
  button.targetGraphic = &plate;
  float labelTop = 0;
  if (style.icon) {
    // An icon alone is centred and takes 0.7 of the shorter side. With a label it sits at the top:
    // a button 150 high gets an icon of 82.5 with a gap of 9 above it, so labelTop is 91.5 and the
    // label keeps 150 - 97.5 - 6 = 46.5 units of height.
    float side = style.label.empty() ? std::min(size.x, size.y) * 0.7f : size.y * 0.55f;
    auto& icon = Node(rt, name + "Icon", o, {0.5f, style.label.empty() ? 0.5f : 1.0f},
                      {0, style.label.empty() ? 0.0f : -side / 2 - size.y * 0.06f}, {side, side});
    AddImage(icon, Palette::White, style.icon).preserveAspect = true;
    labelTop = style.label.empty() ? 0 : side + size.y * 0.06f;
  }
  if (!style.label.empty()) {
    auto& label = Fill(rt, name + "Label", o, 12, 6, 12, labelTop + 6);
    if (style.termLabel)
      AddTerm(label, style.label, style.fontSize, style.labelColor, engine::ui::TextAnchor::MiddleCenter, true);
    else
      AddText(label, style.label, style.fontSize, style.labelColor, engine::ui::TextAnchor::MiddleCenter, true);
  }
  return button;
}

SceneObject& MakePage(engine::Runtime& rt, std::string name, SceneObject& canvas, engine::TexturePtr background,
                      engine::Color tint) {
  auto& page = Fill(rt, std::move(name), canvas);
  engine::Color color = background ? Palette::White : tint;  // decided before the texture moves
  AddImage(page, color, std::move(background), true);
  // Callers add children and controllers while the page is inactive, and it stays so until
  // something switches it on.
  page.SetActive(false);
  return page;
}

}  // namespace kelvorn::content
