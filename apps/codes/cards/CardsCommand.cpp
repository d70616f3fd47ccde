// cards and png: the printable cards of one code set.

#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "apps/codes/cards/CardCommands.h"
#include "apps/codes/cards/CardMaking.h"
#include "apps/codes/cards/CardOptions.h"

namespace kelvorn::codes {
namespace {

constexpr const char* kCardsUsage =
    "usage: kelvorn-codes cards [--set maze|home] [--module MM] [--distance M] [--codes FILE] [--assets DIR] OUT.pdf";
constexpr const char* kPngUsage =
    "usage: kelvorn-codes png [--set maze|home] [--module MM] [--distance M] [--codes FILE] [--assets DIR] DIR";

}  // namespace

// Returns 2 for bad arguments, with the usage line, 1 when the cards cannot be made or written,
// and 0 on success. The summary goes to out only once the PDF is written; errors go to err.
int CardsCommand(const Args& args, std::ostream& out, std::ostream& err) {
  CardOptions o;
  try {
    o = ParseCardOptions(args, true);
  } catch (const std::invalid_argument& e) {
    err << "kelvorn-codes cards: " << e.what() << '\n' << kCardsUsage << '\n';
    return 2;
  }
  auto made = MakeCards(o, false, "cards", err);
  if (!made) return 1;
  try {
    WriteFileAtomically(o.output, CardsPdf(made->cards, o.set, o.print));
  } catch (const std::runtime_error& e) {
    err << "kelvorn-codes cards: " << e.what() << '\n';
    return 1;
  }
  out << Summary(o, *made, o.output + ": " + std::to_string(made->cards.size()) + " " + SetLabel(o.set) +
                              " cards, one A4 page each") << '\n';
  return 0;
}

int PngCommand(const Args& args, std::ostream& out, std::ostream& err) {
  CardOptions o;
  try {
    o = ParseCardOptions(args, true);
  } catch (const std::invalid_argument& e) {
    err << "kelvorn-codes png: " << e.what() << '\n' << kPngUsage << '\n';
    return 2;
  }
  // The loop below reads made->printed.cards, so this command passes true; cards passes false and
  // builds its PDF from made->cards.
  auto made = MakeCards(o, true, "png", err);
  if (!made) return 1;
  const std::filesystem::path dir = o.output;
  try {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The folder itself is tested, as create_directories returns false both on failure and for a
    // folder that is already there.
    if (ec || !std::filesystem::is_directory(dir))
      throw std::runtime_error(dir.string() + ": cannot make the folder" + (ec ? " (" + ec.message() + ")" : ""));
    // Pages are written one by one, so a failure part-way leaves the earlier PNG files in the
    // folder.
    for (const auto& printed : made->printed.cards)
      WriteFileAtomically(dir / (printed.card->fileStem + ".png"), printed.png);
  } catch (const std::runtime_error& e) {
    err << "kelvorn-codes png: " << e.what() << '\n';
    return 1;
  }
  // front() and back() need at least one card; they name the first and last file of the run.
  out << Summary(o, *made, dir.string() + ": " + std::to_string(made->cards.size()) + " " + SetLabel(o.set) +
                               " cards as PNG pages (" + made->cards.front().fileStem + ".png to " +
                               made->cards.back().fileStem + ".png)")
      << '\n';
  return 0;
}

}  // namespace kelvorn::codes
