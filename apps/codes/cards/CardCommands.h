#pragma once
// The card subcommands of kelvorn-codes. Each gets the words after its name
// and returns the exit code: 0 done, 1 a card could not be made or does not
// read back (nothing is written then), 2 bad usage (with a message on err).
//
//   cards   [OPTIONS] [--set maze|home] OUT.pdf   one A4 page per card
//   png     [OPTIONS] [--set maze|home] DIR       one PNG page per card
//   archive [OPTIONS] OUT.zip                     the home set, PDF and PNGs
//
// OPTIONS: --module MM (default 5), --distance M (default 2), --codes FILE,
// --assets DIR.

#include <iosfwd>
#include <string>
#include <vector>

namespace kelvorn::codes {

using Args = std::vector<std::string>;

int CardsCommand(const Args& args, std::ostream& out, std::ostream& err);
int PngCommand(const Args& args, std::ostream& out, std::ostream& err);
int ArchiveCommand(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace kelvorn::codes
