#pragma once
// Drawing one card with Cairo, in millimetres.
//
// A card is printed one to an A4 page: the card's trim box, a 2 mm bleed of
// its frame colour, cut marks in the page margin and a grey line naming the
// code for the operator. On the card: a coloured heading (the animal's
// names, or START / FINISH), the code on a white square with its quiet zone,
// the animal's picture and a footer with the set and the card's number.
//
// Index: GEOMETRY, FONTS, DRAWING.

#include <cairo.h>

#include <memory>
#include <string>

#include "apps/codes/cards/CardSet.h"
#include "platform/qrdecode/QrDraw.h"

namespace kelvorn::codes {

/* GEOMETRY (mm) */
struct CardGeometry {
  static constexpr double PageWidth = 210, PageHeight = 297;  // A4 portrait
  static constexpr double Margin = 10;                        // page edge to trim
  static constexpr double Width = PageWidth - 2 * Margin;     // trim box: 190 x 277
  static constexpr double Height = PageHeight - 2 * Margin;
  static constexpr double Bleed = 2;
  static constexpr double Frame = 5;                          // coloured border inside the trim
  static constexpr double Heading = 36;                       // coloured band under the top border
  static constexpr double QuietModules = 4;
  static constexpr double MinPicture = 40;                    // the picture is never drawn smaller

  static constexpr double MinModule = 0.1;
  // The largest module with which a 25-module code, its quiet zone and the
  // smallest picture still fit the card.
  static double MaxModule(int modules = 25);
  static constexpr double DefaultModule = 5;
};

/* FONTS */
// DejaVu Sans, regular and bold, through FreeType from the font folder the
// game uses; Polish letters included. Not thread-safe: one per thread.
class CardFonts {
 public:
  CardFonts();  // throws std::runtime_error naming the file when a font cannot be loaded
  ~CardFonts();
  CardFonts(const CardFonts&) = delete;
  CardFonts& operator=(const CardFonts&) = delete;

  cairo_font_face_t* regular() const;
  cairo_font_face_t* bold() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

/* DRAWING */
struct CardArt {
  const Card& card;
  platform::qrdecode::QrMatrix qr;   // the code's modules
  cairo_surface_t* picture;          // the animal, any size (kept square)
  CodeSet set;
  int cardsInSet;                    // for "3 / 27"
  double module;                     // mm per module
};

// The card's trim box at (0, 0), y down, in the user space of cr (mm).
void DrawCard(cairo_t* cr, const CardArt& art, const CardFonts& fonts);
// The whole page: the card, its bleed, the cut marks and the operator's line.
void DrawPage(cairo_t* cr, const CardArt& art, const CardFonts& fonts);

}  // namespace kelvorn::codes
