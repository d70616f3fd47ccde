/*
 * Lays out UTF-8 text in lines and draws it as FreeType coverage masks. Layout and Draw go down
 * one chain: Load opens a face, Sized reads its metrics at a pixel size and GetGlyph rasterises a
 * character, each keeping its result in Impl for the renderer's life. With best fit, Draw first
 * has FitSize run Layout at several sizes; it then lays out at the chosen size and decodes each
 * line's byte range again to place the glyphs.
 */
#include "engine/render/Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "engine/core/Log.h"

// Index: UTF-8, FACES AND GLYPHS, LAYOUT, DRAWING.

namespace engine {
namespace {

constexpr const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu";
constexpr const char* kRegularFile = "DejaVuSans.ttf";
constexpr const char* kBoldFile = "DejaVuSans-Bold.ttf";
constexpr int kMaxPixelSize = 1024;

/* UTF-8 */

struct Char {
  char32_t code;
  std::size_t begin, end;  // bytes in the input
};

// Malformed sequences become U+FFFD one byte at a time, so nothing is lost
// silently and decoding always moves on.
std::vector<Char> Decode(std::string_view s) {
  std::vector<Char> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the number of bytes to follow, -1 for one that cannot start a
    // sequence. E2 82 AC has two: the lead leaves 2, then 2 << 6 | 0x02 is 0x82, then 0x82 << 6 |
    // 0x2C is U+20AC.
    int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 0x6 ? 1 : (b0 >> 4) == 0xE ? 2 : (b0 >> 3) == 0x1E ? 3 : -1;
    char32_t code = extra == 0 ? b0 : extra == 1 ? (b0 & 0x1F) : extra == 2 ? (b0 & 0x0F) : (b0 & 0x07);
    // A sequence cut off by the end of the input fails here, before the loop could read past it.
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) ok = false;
      code = (code << 6) | (b & 0x3F);
    }
    if (ok && (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back({0xFFFD, i, i + 1});
      ++i;
      continue;
    }
    out.push_back({code, i, i + 1 + extra});
    i += 1 + extra;
  }
  return out;
}

/* FACES AND GLYPHS */

struct Glyph {
  std::vector<std::uint8_t> coverage;  // rows top first, tight
  int width = 0, height = 0;
  int left = 0, top = 0;  // bitmap corner from the pen: right of it, above the baseline
  float advance = 0;
  unsigned index = 0;     // for kerning
};

struct SizedFace {
  float ascender = 0, descender = 0, lineHeight = 0;
  std::unordered_map<char32_t, Glyph> glyphs;
};

struct Face {
  FT_Face face = nullptr;
  bool tried = false;
  std::map<int, SizedFace> sizes;
};

}  // namespace

struct TextRenderer::Impl {
  std::string dir;
  FT_Library library = nullptr;
  bool libraryTried = false;
  Face faces[2];  // regular, bold

  // Faces go before the library: FT_Done_FreeType destroys those still attached, and a later
  // FT_Done_Face would touch freed memory.
  ~Impl() {
    for (auto& f : faces)
      if (f.face) FT_Done_Face(f.face);
    if (library) FT_Done_FreeType(library);
  }

  // Opens library and face on first need; the tried flags keep a failure from being repeated or
  // logged again. A missing bold face falls back through one call with bold false, which cannot
  // recurse further.
  Face* Load(bool bold) {
    if (!libraryTried) {
      libraryTried = true;
      if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        LogError("Text: FreeType could not start");
      }
    }
    if (!library) return nullptr;
    Face& f = faces[bold ? 1 : 0];
    if (!f.tried) {
      f.tried = true;
      const std::string path = dir + "/" + (bold ? kBoldFile : kRegularFile);
      if (FT_New_Face(library, path.c_str(), 0, &f.face) != 0) {
        f.face = nullptr;
        LogError("Text: font not found: " + path + (bold ? " (using the regular face)" : ""));
      }
    }
    if (f.face) return &f;
    return bold ? Load(false) : nullptr;
  }

  // FreeType gives metrics in 1/64 pixel, so 896 becomes 14; its descender is negative below the
  // baseline and is turned positive here.
  SizedFace& Sized(Face& f, int px) {
    auto [it, fresh] = f.sizes.try_emplace(px);
    if (fresh) {
      FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px));
      const auto& m = f.face->size->metrics;
      it->second.ascender = m.ascender / 64.0f;
      it->second.descender = -m.descender / 64.0f;
      it->second.lineHeight = m.height / 64.0f;
    }
    return it->second;
  }

  // A glyph that fails to load is cached too, empty and with no advance, so it is not tried again.
  // References stay valid while more glyphs are added, because unordered_map does not move its
  // elements; Layout holds one across a second call.
  const Glyph& GetGlyph(Face& f, SizedFace& sf, int px, char32_t code) {
    auto it = sf.glyphs.find(code);
    if (it != sf.glyphs.end()) return it->second;
    Glyph g;
    // The face has one active size, and work at another size may have changed it since Sized ran.
    FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px));
    g.index = FT_Get_Char_Index(f.face, code);
    if (FT_Load_Glyph(f.face, g.index, FT_LOAD_RENDER) == 0) {
      FT_GlyphSlot slot = f.face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      g.advance = slot->advance.x / 64.0f;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer) {
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        // The next FT_Load_Glyph overwrites the slot, so its bitmap is copied, row by row because
        // pitch may differ from the width.
        g.coverage.resize(static_cast<std::size_t>(g.width) * g.height);
        for (int y = 0; y < g.height; ++y)
          std::copy_n(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, g.width,
                      g.coverage.data() + static_cast<std::size_t>(y) * g.width);
      }
    }
    return sf.glyphs.emplace(code, std::move(g)).first->second;
  }

  float Kerning(Face& f, unsigned left, unsigned right) const {
    if (!FT_HAS_KERNING(f.face) || left == 0 || right == 0) return 0;
    FT_Vector k{};
    if (FT_Get_Kerning(f.face, left, right, FT_KERNING_DEFAULT, &k) != 0) return 0;
    return k.x / 64.0f;
  }
};

namespace {
int PixelSize(float size) { return std::clamp(static_cast<int>(std::lround(size)), 1, kMaxPixelSize); }
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }
}  // namespace

TextRenderer::TextRenderer() : TextRenderer(DefaultFontDir()) {}

TextRenderer::TextRenderer(std::string fontDir) : _impl(std::make_unique<Impl>()) { _impl->dir = std::move(fontDir); }

TextRenderer::~TextRenderer() = default;

// Built on the first call, which is when the environment is read; a later change of the variable
// does not reach it.
TextRenderer& TextRenderer::Shared() {
  static TextRenderer shared;
  return shared;
}

std::string TextRenderer::DefaultFontDir() {
  const char* env = std::getenv("KELVORN_FONT_DIR");
  return env && *env ? std::string(env) : std::string(kDejaVuDir);
}

// Load may answer a bold request with the regular face, so the pointer tells the two apart.
bool TextRenderer::Available(bool bold) {
  Face* f = _impl->Load(bold);
  return f && (!bold || f == &_impl->faces[1]);
}

/* LAYOUT */

TextLayout TextRenderer::Layout(std::string_view utf8, const TextStyle& style, float maxWidth) {
  TextLayout layout;
  Face* face = _impl->Load(style.bold);
  // Without a face there are no lines at all, unlike empty text, which yields one empty line.
  if (!face) return layout;
  const int px = PixelSize(style.size);
  SizedFace& sf = _impl->Sized(*face, px);
  layout.pixelSize = px;
  layout.ascender = sf.ascender;
  layout.lineHeight = sf.lineHeight * std::max(0.0f, style.lineSpacing);
  const bool wrap = style.wrap && maxWidth > 0;

  const auto chars = Decode(utf8);
  // Pen advance of each character within its line, kerning with the one before.
  auto advance = [&](std::size_t i, bool lineStart) {
    const Glyph& g = _impl->GetGlyph(*face, sf, px, chars[i].code);
    float a = g.advance;
    if (!lineStart) a += _impl->Kerning(*face, _impl->GetGlyph(*face, sf, px, chars[i - 1].code).index, g.index);
    return a;
  };
  // Ends a line with the characters [from, to), whose total advance is width. An empty range still
  // makes a line, so blank lines and a final newline keep their height.
  auto push = [&](std::size_t from, std::size_t to, float width) {
    while (to > from && IsSpace(chars[to - 1].code)) {  // trailing spaces take no room
      --to;
      width -= advance(to, to == from);
    }
    TextLayout::Line line;
    line.begin = from < chars.size() ? chars[from].begin : utf8.size();
    line.end = to > from ? chars[to - 1].end : line.begin;
    line.width = std::max(0.0f, width);
    layout.lines.push_back(line);
  };

  std::size_t lineStart = 0;
  float width = 0;
  std::size_t breakAt = 0;  // first character after the last space in this line, 0: none
  float widthAtBreak = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i].code;
    if (c == U'\n') {
      push(lineStart, i, width);
      lineStart = i + 1;
      width = 0;
      breakAt = 0;
      continue;
    }
    if (c == U'\r') continue;
    const float a = advance(i, i == lineStart);
    // A space does not trigger a break; it may hang over the edge until push trims it. The first
    // character of a line is accepted however wide, so each line takes at least one and the loop
    // moves on.
    if (wrap && !IsSpace(c) && width + a > maxWidth && i > lineStart) {
      if (breakAt > lineStart) {  // back to the last space
        // With 12-pixel characters, no kerning and a box of 50, "ab cd" overflows at d (60): the
        // line up to the break is 36 wide, push trims its space to leave 24, and c and d open the
        // next line.
        push(lineStart, breakAt, widthAtBreak);
        lineStart = breakAt;
      } else {                    // one word wider than the box: break inside it
        push(lineStart, i, width);
        lineStart = i;
      }
      width = 0;
      // The characters carried over are measured again because the first no longer has kerning
      // before it. None of them is a space, so breakAt can be cleared.
      for (std::size_t k = lineStart; k < i; ++k) width += advance(k, k == lineStart);
      breakAt = 0;
      width += advance(i, i == lineStart);
      continue;
    }
    width += a;
    if (IsSpace(c)) {
      breakAt = i + 1;
      widthAtBreak = width;
    }
  }
  push(lineStart, chars.size(), width);

  for (auto& l : layout.lines) layout.width = std::max(layout.width, l.width);
  const auto n = static_cast<float>(layout.lines.size());
  // Spacing counts between lines, not after the last: three lines at 20 with ascender 15 and
  // descender 4 give 40 + 19 = 59.
  layout.height = (n - 1) * layout.lineHeight + sf.ascender + sf.descender;
  return layout;
}

Vec2 TextRenderer::Measure(std::string_view utf8, const TextStyle& style, float maxWidth) {
  TextLayout l = Layout(utf8, style, maxWidth);
  return {l.width, l.lines.empty() ? 0.0f : l.height};
}

// Binary search over whole pixel sizes, resting on a smaller size fitting whenever a larger one
// does. If even the smallest is too big it is returned anyway, and Draw's clip cuts the excess.
float TextRenderer::FitSize(std::string_view utf8, const TextStyle& style, Vec2 box) {
  auto fits = [&](int px) {
    TextStyle s = style;
    s.size = static_cast<float>(px);
    TextLayout l = Layout(utf8, s, box.x);
    return l.height <= box.y + 0.5f && l.width <= box.x + 0.5f;
  };
  int hi = PixelSize(style.size), lo = std::min(hi, PixelSize(style.minSize));
  if (fits(hi)) return static_cast<float>(hi);
  if (!fits(lo)) return static_cast<float>(lo);
  while (hi - lo > 1) {  // lo fits, hi does not
    const int mid = (lo + hi) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return static_cast<float>(lo);
}

/* DRAWING */

void TextRenderer::Draw(Painter& painter, Rect rect, std::string_view utf8, const TextStyle& given) {
  if (utf8.empty() || rect.width <= 0 || rect.height <= 0 || given.color.a <= 0) return;
  TextStyle style = given;
  if (style.bestFit) style.size = FitSize(utf8, style, {rect.width, rect.height});
  const TextLayout layout = Layout(utf8, style, rect.width);
  if (layout.lines.empty()) return;
  Face* face = _impl->Load(style.bold);
  SizedFace& sf = _impl->Sized(*face, layout.pixelSize);

  // The enum's order matters: MiddleRight is 5, giving column 2 and row 1. y grows upwards, so a
  // middle block 40 high in a box of 100 at y 0 has its top at (100 + 40) / 2 = 70.
  const int column = static_cast<int>(style.alignment) % 3;  // left, centre, right
  const int row = static_cast<int>(style.alignment) / 3;     // upper, middle, lower
  const float top = row == 0   ? rect.y + rect.height
                    : row == 1 ? rect.y + (rect.height + layout.height) / 2
                               : rect.y + layout.height;

  // Put back only at the end, so a return added in between would leave the caller's painter with
  // the wrong clip.
  const PixelBounds saved = painter.clip();
  painter.SetClip(painter.Cover(rect));  // the text's own rectangle inside the caller's clip

  float baseline = std::round(top - layout.ascender);
  for (const auto& line : layout.lines) {
    float pen = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - line.width) / 2 : rect.x + rect.width - line.width;
    pen = std::round(pen);
    const auto chars = Decode(utf8.substr(line.begin, line.end - line.begin));
    unsigned prev = 0;
    for (const auto& ch : chars) {
      const Glyph& g = _impl->GetGlyph(*face, sf, layout.pixelSize, ch.code);
      if (prev) pen += _impl->Kerning(*face, prev, g.index);
      prev = g.index;
      if (g.width > 0 && g.height > 0) {
        // The pen keeps its fraction and just the glyph's position is rounded, so rounding errors
        // do not add up along the line.
        const int x = static_cast<int>(std::lround(pen)) + g.left;
        const int y = static_cast<int>(baseline) + g.top - g.height;  // bitmap's bottom row
        // Coverage is stored top row first while y grows upwards, so the mask starts at its last
        // row and steps backwards. With baseline 100, top 10 and height 13 that row lands at 97,
        // three below the baseline.
        painter.DrawMask(x, y, g.width, g.height, g.coverage.data() + static_cast<std::size_t>(g.height - 1) * g.width,
                         -g.width, style.color);
      }
      pen += g.advance;
    }
    baseline -= layout.lineHeight;
  }
  painter.SetClip(saved);
}

void TextRenderer::Draw(Texture& target, Rect rect, std::string_view utf8, const TextStyle& style) {
  Painter painter(target);
  Draw(painter, rect, utf8, style);
}

void TextRenderer::Draw(Texture& target, Rect rect, std::string_view utf8, float size, Color color,
                        TextAnchor alignment, bool wrap, bool bold) {
  TextStyle style;
  style.size = size;
  style.color = color;
  style.alignment = alignment;
  style.wrap = wrap;
  style.bold = bold;
  Draw(target, rect, utf8, style);
}

}  // namespace engine
