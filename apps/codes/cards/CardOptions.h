#pragma once
// The options the card subcommands share, checked whole before any work.

#include <optional>
#include <string>

#include "apps/codes/cards/CardCommands.h"
#include "apps/codes/cards/CardPrint.h"
#include "apps/codes/cards/CardSet.h"

namespace kelvorn::codes {

struct CardOptions {
  CodeSet set = CodeSet::Maze;
  PrintOptions print;
  CardSetSource source = DefaultCardSetSource();
  std::string output;  // the one operand
};

// Throws std::invalid_argument with the message for the user: an unknown
// option, a missing or bad value, no operand or more than one. allowSet:
// whether --set is taken.
CardOptions ParseCardOptions(const Args& args, bool allowSet);

}  // namespace kelvorn::codes
