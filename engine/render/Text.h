#pragma once
// Text through FreeType with DejaVu Sans (regular and bold): UTF-8 in, a
// glyph cache per pixel size, word wrapping inside a rectangle, nine-way
// alignment, line spacing, colour with alpha, optional best-fit shrinking.
// Ink never leaves the rectangle: drawing is clipped to it.
//
// Fonts come from $KELVORN_FONT_DIR when it is set, else the DejaVu folder of
// fonts-dejavu-core. A missing font is reported to the error log once per
// renderer and then draws nothing; a missing bold face falls back to regular.
// Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Painter.h"
#include "engine/render/Texture.h"

namespace engine {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

struct TextStyle {
  float size = 14;                           // pixels per em
  Color color = Color::Black();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;                          // break at spaces (inside long words if need be)
  bool bold = false;
  float lineSpacing = 1;                     // multiple of the font's line height
  bool bestFit = false;                      // shrink towards minSize until the text fits
  float minSize = 10;
};

// A laid-out block: lines as byte ranges of the input, at one pixel size.
struct TextLayout {
  struct Line {
    std::size_t begin = 0, end = 0;  // bytes of the input, trailing spaces dropped
    float width = 0;                 // pixels
  };
  std::vector<Line> lines;
  int pixelSize = 0;
  float lineHeight = 0;  // baseline to baseline, spacing included
  float ascender = 0;    // baseline below the block's top
  float width = 0;       // widest line
  float height = 0;      // first line's top to last line's bottom
};

class TextRenderer {
 public:
  TextRenderer();                             // fonts from $KELVORN_FONT_DIR or the DejaVu folder
  explicit TextRenderer(std::string fontDir); // fonts from this folder
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  static TextRenderer& Shared();              // the process-wide renderer the UI uses
  static std::string DefaultFontDir();        // $KELVORN_FONT_DIR or the DejaVu folder

  bool Available(bool bold = false);          // the face loads (errors logged once)

  // Draws utf8 in rect on painter's target, also clipped by painter's clip.
  void Draw(Painter& painter, Rect rect, std::string_view utf8, const TextStyle& style);
  void Draw(Texture& target, Rect rect, std::string_view utf8, const TextStyle& style);
  void Draw(Texture& target, Rect rect, std::string_view utf8, float size, Color color,
            TextAnchor alignment = TextAnchor::UpperLeft, bool wrap = true, bool bold = false);

  // Lines as they would be drawn in a box this wide (no limit when wrap is
  // off); best fit is not applied here.
  TextLayout Layout(std::string_view utf8, const TextStyle& style, float maxWidth);
  Vec2 Measure(std::string_view utf8, const TextStyle& style, float maxWidth = 1e9f);  // block size
  float FitSize(std::string_view utf8, const TextStyle& style, Vec2 box);  // best-fit size for a box

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
