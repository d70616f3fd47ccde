/*
 * Carries a card command from its options to checked cards in memory, and later turns the result
 * into one line of text. Loading comes first, then a comparison with the built-in codes that only
 * warns, then rendering with read-back. A std::runtime_error from these steps, or one unreadable
 * card, ends in lines on err and an empty optional, so a caller gets the whole set or nothing.
 */
#include "apps/codes/cards/CardMaking.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace kelvorn::codes {

std::optional<MadeCards> MakeCards(const CardOptions& o, bool keepPng, const char* command, std::ostream& err) {
  const std::string prefix = std::string("kelvorn-codes ") + command + ": ";
  std::optional<MadeCards> made(std::in_place);
  try {
    made->cards = LoadCardSet(o.set, o.source);
    if (!MatchesBuiltInCodes(o.source.codesCsv))
      err << prefix << "warning: " << o.source.codesCsv.string()
          << " holds other codes than this build of the game; rebuild the game before playing with these cards\n";
    // The printed entries point at elements of made->cards, so that vector must already be in its
    // final place and must not grow afterwards.
    made->printed = PrintCards(made->cards, o.set, o.print, keepPng);
  } catch (const std::runtime_error& e) {
    err << prefix << e.what() << '\n';
    return std::nullopt;
  }
  if (!made->printed.errors.empty()) {
    for (const auto& e : made->printed.errors) err << prefix << e << '\n';
    err << prefix << made->printed.errors.size() << " of " << made->cards.size()
        << " cards do not read back; nothing was written\n";
    return std::nullopt;
  }
  return made;
}

std::string Summary(const CardOptions& o, const MadeCards& made, const std::string& what) {
  char text[200];
  std::snprintf(text, sizeof text,
                "; module %.1f mm, codes %.0f mm wide; every code read back at %d dpi and from %g m", o.print.module,
                o.print.module * made.printed.modules, o.print.dpi, o.print.distance);
  return what + text;
}

}  // namespace kelvorn::codes
