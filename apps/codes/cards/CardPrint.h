#pragma once
// Turning a card set into print files, and checking every printed code with
// the game's own decoder before anything is written.
//
// Each card is read back twice: from its page rendered at the print
// resolution, and as a phone sees it from the reading distance (the card on
// a dark post, one camera pixel per PhoneCamera::MmPerPixel(distance)). A
// code that does not read back as its own text is an error naming the card.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/codes/cards/CardSet.h"

namespace kelvorn::codes {

struct PrintOptions {
  double module = 5;       // mm per module
  double distance = 2;     // metres the code must read from
  int dpi = 300;           // PNG pages and the print read-back
};

// The phone the reading distance is checked with: a modest camera's video
// frame (1280 pixels across a 66° view), a lens a little out of focus, flat
// daylight, the card hanging a little askew.
struct PhoneCamera {
  static constexpr int FramePixels = 1280;
  static constexpr double ViewDegrees = 66;
  static constexpr double BlurPixels = 0.8;   // Gaussian sigma, in camera pixels
  static constexpr double Contrast = 0.6;     // of the full range
  static constexpr double TiltDegrees = 8;
  static double MmPerPixel(double metres);
};

struct PrintedCard {
  const Card* card;
  std::vector<std::uint8_t> png;  // the page at options.dpi
};

struct PrintResult {
  std::vector<PrintedCard> cards;   // in set order, when every card read back
  std::vector<std::string> errors;  // one line per card that did not
  int modules = 0;                  // modules per side of the codes
};

// Renders and reads back every card; the PNG pages are kept when wanted.
PrintResult PrintCards(const std::vector<Card>& cards, CodeSet set, const PrintOptions& options, bool keepPng);

// The cards as a PDF, one A4 page each.
std::vector<std::uint8_t> CardsPdf(const std::vector<Card>& cards, CodeSet set, const PrintOptions& options);

// What the read-back saw, for one card: the text read at the print
// resolution and from the distance (empty when nothing was read).
struct ReadBack {
  std::string atPrint, atDistance;
};
ReadBack ReadCardBack(const Card& card, CodeSet set, const PrintOptions& options, int cardsInSet);

// Writes bytes to path through a temporary file beside it, so a failed run
// leaves no half-written file. Throws std::runtime_error naming the path.
void WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace kelvorn::codes
