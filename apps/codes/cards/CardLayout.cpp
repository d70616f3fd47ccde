// CardLayout.cpp
//   GEOMETRY — the module limit
//   FONTS    — DejaVu through FreeType
//   TEXT     — centred lines shrunk to fit
//   DRAWING  — card, page

#include "apps/codes/cards/CardLayout.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "apps/codes/cards/CardTerms.h"
#include "engine/render/Text.h"

namespace kelvorn::codes {
namespace {

constexpr double kGap = 5;          // heading to the code's square
constexpr double kPictureGap = 3;   // the square to the picture
constexpr double kFooter = 9;       // footer line at the bottom of the panel

struct Rgb {
  double r, g, b;
};
constexpr Rgb Hex(unsigned v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

// Sea blue for the animals; the start and end cards stand out in green and
// orange so a child tells them apart at a glance.
Rgb FrameColour(CardKind kind) {
  switch (kind) {
    case CardKind::Start: return Hex(0x2e9e44);
    case CardKind::End: return Hex(0xe4572e);
    case CardKind::Animal: break;
  }
  return Hex(0x1f78b4);
}
constexpr Rgb kPanel = Hex(0xeef8fd);
constexpr Rgb kInk = Hex(0x0b2233);
constexpr Rgb kFooterInk = Hex(0x3d6a86);

void SetColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace

/* GEOMETRY */

double CardGeometry::MaxModule(int modules) {
  const double across = (Width - 2 * Frame - 2 * kPictureGap) / (modules + 2 * QuietModules);
  const double down = (Height - 2 * Frame - Heading - kGap - kPictureGap - MinPicture - kFooter) /
                      (modules + 2 * QuietModules);
  return std::floor(std::min(across, down) * 10) / 10;  // tenths of a millimetre, as the option takes it
}

/* FONTS */

namespace {

FT_Library FreeType() {
  // One library for the process, kept to the end: cairo may hold faces in
  // its caches after every card is drawn.
  static std::once_flag once;
  static FT_Library library = nullptr;
  std::call_once(once, [] {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  });
  if (!library) throw std::runtime_error("FreeType could not be started");
  return library;
}

const cairo_user_data_key_t kFaceKey{};

cairo_font_face_t* LoadFace(const std::string& file) {
  FT_Face face = nullptr;
  if (FT_New_Face(FreeType(), file.c_str(), 0, &face) != 0)
    throw std::runtime_error(file + ": cannot load the font (install fonts-dejavu-core or set KELVORN_FONT_DIR)");
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  // The FreeType face goes when cairo lets go of the font face.
  if (cairo_font_face_set_user_data(cf, &kFaceKey, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); }) !=
      CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cf);
    FT_Done_Face(face);
    throw std::runtime_error(file + ": cannot use the font");
  }
  return cf;
}

}  // namespace

struct CardFonts::Impl {
  cairo_font_face_t* regular = nullptr;
  cairo_font_face_t* bold = nullptr;
  ~Impl() {
    if (regular) cairo_font_face_destroy(regular);
    if (bold) cairo_font_face_destroy(bold);
  }
};

CardFonts::CardFonts() : _impl(std::make_unique<Impl>()) {
  const std::string dir = engine::TextRenderer::DefaultFontDir();
  _impl->regular = LoadFace(dir + "/DejaVuSans.ttf");
  _impl->bold = LoadFace(dir + "/DejaVuSans-Bold.ttf");
}
CardFonts::~CardFonts() = default;
cairo_font_face_t* CardFonts::regular() const { return _impl->regular; }
cairo_font_face_t* CardFonts::bold() const { return _impl->bold; }

/* TEXT */

namespace {

// One line centred on x at baseline y, at most size mm high and maxWidth wide.
void CentredLine(cairo_t* cr, cairo_font_face_t* face, const std::string& text, double x, double y, double size,
                 double maxWidth) {
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  if (ext.x_advance > maxWidth) {
    size *= maxWidth / ext.x_advance;
    cairo_set_font_size(cr, size);
    cairo_text_extents(cr, text.c_str(), &ext);
  }
  cairo_move_to(cr, x - ext.x_advance / 2, y);
  cairo_show_text(cr, text.c_str());
}

// The two texts joined when they differ ("META · FINISH"), once when they do not ("START").
std::string BothLanguages(const Bilingual& t, const char* joiner = " · ") {
  return t.polish == t.english ? t.polish : t.polish + joiner + t.english;
}

}  // namespace

/* DRAWING */

namespace {

struct Box {
  int x0, y0, x1, y1;  // pixels, x1 and y1 past the end
};

// The part of a picture that is drawn: the art has clear margins of its own,
// which on a card would only make the animal smaller.
Box DrawnPart(cairo_surface_t* picture) {
  const int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
  Box box{w, h, 0, 0};
  if (cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32) return {0, 0, w, h};
  cairo_surface_flush(picture);
  const unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < w; ++x)
      if ((row[x] >> 24) > 8) {
        box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x + 1), box.y1 = std::max(box.y1, y + 1);
      }
  }
  return box.x1 > box.x0 ? box : Box{0, 0, w, h};
}

// The drawn part of the picture fitted into the area, centred, kept in shape.
void DrawPicture(cairo_t* cr, cairo_surface_t* picture, double x, double y, double w, double h) {
  const Box b = DrawnPart(picture);
  const double bw = b.x1 - b.x0, bh = b.y1 - b.y0;
  if (bw <= 0 || bh <= 0 || w <= 0 || h <= 0) return;
  const double scale = std::min(w / bw, h / bh);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x + (w - bw * scale) / 2, y + (h - bh * scale) / 2);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, picture, -b.x0, -b.y0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace

void DrawCard(cairo_t* cr, const CardArt& art, const CardFonts& fonts) {
  using G = CardGeometry;
  const Card& card = art.card;
  cairo_save(cr);

  SetColour(cr, FrameColour(card.kind));
  cairo_rectangle(cr, 0, 0, G::Width, G::Height);
  cairo_fill(cr);

  const double panelTop = G::Frame + G::Heading;
  SetColour(cr, kPanel);
  RoundedRect(cr, G::Frame, panelTop, G::Width - 2 * G::Frame, G::Height - G::Frame - panelTop, 6);
  cairo_fill(cr);

  // Heading: the names, or what the code is for.
  const double centre = G::Width / 2;
  const double textWidth = G::Width - 2 * G::Frame - 10;
  cairo_set_source_rgb(cr, 1, 1, 1);
  if (card.kind == CardKind::Animal) {
    CentredLine(cr, fonts.bold(), card.polishName, centre, G::Frame + 17, 15, textWidth);
    CentredLine(cr, fonts.regular(), card.englishName, centre, G::Frame + 30, 9, textWidth);
  } else {
    const bool start = card.kind == CardKind::Start;
    const Bilingual heading = TermTexts(start ? CardTerms::Start : CardTerms::End);
    const Bilingual hint = TermTexts(start ? CardTerms::StartHint : CardTerms::EndHint);
    CentredLine(cr, fonts.bold(), "\u2605 " + BothLanguages(heading) + " \u2605", centre, G::Frame + 18, 16, textWidth);
    CentredLine(cr, fonts.regular(), BothLanguages(hint, "  \u00b7  "), centre, G::Frame + 30, 7, textWidth);
  }

  // The code on a white square as wide as its quiet zone.
  const int n = art.qr.size;
  const double m = art.module;
  const double side = (n + 2 * G::QuietModules) * m;
  const double sx = (G::Width - side) / 2, sy = panelTop + kGap;
  cairo_set_source_rgb(cr, 1, 1, 1);
  RoundedRect(cr, sx, sy, side, side, std::min(4.0, m * 2));
  cairo_fill(cr);
  // One path for all dark modules: no hairline seams between neighbours.
  const double qx = sx + G::QuietModules * m, qy = sy + G::QuietModules * m;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (art.qr.Dark(x, y)) cairo_rectangle(cr, qx + x * m, qy + y * m, m, m);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);

  // The animal as large as the space allows, with its names beside it on
  // the start and end cards.
  const double areaTop = sy + side + kPictureGap;
  const double areaBottom = G::Height - G::Frame - kFooter;
  const double areaHeight = std::clamp(areaBottom - areaTop, 0.0, 120.0);
  double areaLeft = G::Frame + 6, areaWidth = G::Width - 2 * G::Frame - 12;
  if (card.kind != CardKind::Animal) {
    areaWidth = areaWidth * 0.42;
    const double textLeft = areaLeft + areaWidth + 3, textRight = G::Width - G::Frame - 6;
    const double mid = (textLeft + textRight) / 2, width = textRight - textLeft;
    const double baseline = areaTop + areaHeight / 2;
    SetColour(cr, kInk);
    CentredLine(cr, fonts.bold(), card.polishName, mid, baseline - 1, 8, width);
    CentredLine(cr, fonts.regular(), card.englishName, mid, baseline + 8, 7, width);
  }
  DrawPicture(cr, art.picture, areaLeft, areaTop, areaWidth, areaHeight);

  // Footer: the game, the set and where the card stands in it.
  const Bilingual setName = TermTexts(art.set == CodeSet::Maze ? CardTerms::Maze : CardTerms::Home);
  char number[32];
  std::snprintf(number, sizeof number, "%d / %d", card.number, art.cardsInSet);
  SetColour(cr, kFooterInk);
  CentredLine(cr, fonts.regular(), "Kelvorn AR  \u00b7  " + BothLanguages(setName, " / ") + "  \u00b7  " + number,
              centre, G::Height - G::Frame - 3, 4, textWidth);

  cairo_restore(cr);
}

void DrawPage(cairo_t* cr, const CardArt& art, const CardFonts& fonts) {
  using G = CardGeometry;
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // The frame colour runs past the trim, so a cut a little off leaves no white edge.
  SetColour(cr, FrameColour(art.card.kind));
  cairo_rectangle(cr, G::Margin - G::Bleed, G::Margin - G::Bleed, G::Width + 2 * G::Bleed, G::Height + 2 * G::Bleed);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, G::Margin, G::Margin);
  DrawCard(cr, art, fonts);
  cairo_restore(cr);

  // Cut marks on the trim lines, in the margin only.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.25);
  const double inner = G::Margin - G::Bleed - 1, outer = 1;
  for (double x : {G::Margin, G::PageWidth - G::Margin})
    for (double y : {G::Margin, G::PageHeight - G::Margin}) {
      const double dx = x < G::PageWidth / 2 ? -1 : 1, dy = y < G::PageHeight / 2 ? -1 : 1;
      const double ex = x < G::PageWidth / 2 ? 0 : G::PageWidth, ey = y < G::PageHeight / 2 ? 0 : G::PageHeight;
      cairo_move_to(cr, ex - dx * outer, y);
      cairo_line_to(cr, x + dx * (G::Margin - inner), y);
      cairo_move_to(cr, x, ey - dy * outer);
      cairo_line_to(cr, x, y + dy * (G::Margin - inner));
    }
  cairo_stroke(cr);

  // For whoever prints and hangs the cards: which code this is.
  char line[160];
  std::snprintf(line, sizeof line, "%s  \u00b7  %s  \u00b7  module %.1f mm", art.card.name.c_str(),
                art.card.content.c_str(), art.module);
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  CentredLine(cr, fonts.regular(), line, G::PageWidth / 2, G::PageHeight - 4, 2.6, G::Width - 10);
  cairo_restore(cr);
}

}  // namespace kelvorn::codes
