#pragma once
// Small helpers that keep the scene builders readable: every screen is
// built from the same panels, texts, buttons and bars.

#include <string>
#include <string_view>

#include "engine/core/Runtime.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/l10n/Localizer.h"

namespace kelvorn::content {

// The house palette.
struct Palette {
  static constexpr engine::Color Sea = engine::Color::Bytes(18, 104, 170);
  static constexpr engine::Color DeepSea = engine::Color::Bytes(10, 52, 110);
  static constexpr engine::Color Foam = engine::Color::Bytes(236, 248, 255);
  static constexpr engine::Color Sun = engine::Color::Bytes(255, 196, 61);
  static constexpr engine::Color Coral = engine::Color::Bytes(255, 112, 92);
  static constexpr engine::Color Kelp = engine::Color::Bytes(46, 178, 122);
  static constexpr engine::Color Ink = engine::Color::Bytes(22, 38, 66);
  static constexpr engine::Color White = engine::Color::White();
};

// A root canvas laid out for a 1080 × 1920 portrait phone.
engine::SceneObject& MakeCanvas(engine::Runtime& rt, std::string name, int sortingOrder = 0);

// A UI element under parent: anchored at a point of the parent with a size.
engine::SceneObject& Node(engine::Runtime& rt, std::string name, engine::SceneObject& parent, engine::Vec2 anchor,
                          engine::Vec2 position, engine::Vec2 size, engine::Vec2 pivot = {0.5f, 0.5f});
// A UI element filling parent, inset (left, bottom, right, top).
engine::SceneObject& Fill(engine::Runtime& rt, std::string name, engine::SceneObject& parent, float left = 0,
                          float bottom = 0, float right = 0, float top = 0);

engine::ui::Image& AddImage(engine::SceneObject& o, engine::Color color, engine::TexturePtr sprite = nullptr,
                            bool raycastTarget = false);
engine::ui::Text& AddText(engine::SceneObject& o, std::string text, int fontSize, engine::Color color,
                          engine::ui::TextAnchor alignment = engine::ui::TextAnchor::MiddleCenter, bool bold = false);
// A text showing a term in the current language.
platform::l10n::Localizer& AddTerm(engine::SceneObject& o, std::string term, int fontSize, engine::Color color,
                                   engine::ui::TextAnchor alignment = engine::ui::TextAnchor::MiddleCenter,
                                   bool bold = false);

// A button: a coloured or pictured plate, an optional icon and a label (a term
// when termLabel is set, else plain text).
struct ButtonStyle {
  engine::Color plate = Palette::Sun;
  engine::TexturePtr sprite;
  engine::TexturePtr icon;
  std::string label;
  bool termLabel = true;
  int fontSize = 44;
  engine::Color labelColor = Palette::Ink;
};
engine::ui::Button& MakeButton(engine::Runtime& rt, std::string name, engine::SceneObject& parent,
                               engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size,
                               const ButtonStyle& style);

// A full-screen page, built inactive, with its background.
engine::SceneObject& MakePage(engine::Runtime& rt, std::string name, engine::SceneObject& canvas,
                              engine::TexturePtr background, engine::Color tint = Palette::Sea);

}  // namespace kelvorn::content
