#pragma once
// A text drawn in its rectangle: UTF-8, in DejaVu Sans, tinted by color.

#include <string>

#include "engine/ui/Graphic.h"

namespace engine::ui {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

class Text : public Graphic {
 public:
  std::string text;                            // UTF-8
  int fontSize = 32;                           // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;                            // break lines at the rectangle's width
  bool bold = false;
  float lineSpacing = 1;                       // times the font's line height

  float DrawnFontSize() const;  // screen pixels: fontSize times the world scale
  bool Draws() const override;  // also some text, at a size the renderer draws
};

}  // namespace engine::ui
