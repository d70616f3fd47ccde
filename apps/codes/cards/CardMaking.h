#pragma once
// The steps every card subcommand shares: load the set, render and read
// back every card, report what failed.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "apps/codes/cards/CardOptions.h"
#include "apps/codes/cards/CardPrint.h"

namespace kelvorn::codes {

struct MadeCards {
  std::vector<Card> cards;
  PrintResult printed;  // printed.cards point into cards: keep them together
};

// The cards of o.set, every one read back. On a fault, writes one line per
// problem to err ("kelvorn-codes <command>: ...") and gives nothing. Warns
// when the codes file is not the one this game was built with.
std::optional<MadeCards> MakeCards(const CardOptions& o, bool keepPng, const char* command, std::ostream& err);

// "<what>; module 5.0 mm, codes 125 mm wide; every code read back at 300 dpi and from 2 m"
std::string Summary(const CardOptions& o, const MadeCards& made, const std::string& what);

}  // namespace kelvorn::codes
