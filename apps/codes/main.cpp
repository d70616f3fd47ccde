// kelvorn-codes: tools around the printed codes, one subcommand each.
//
//   kelvorn-codes COMMAND [ARGS...]

#include <iostream>
#include <string>
#include <string_view>

#include "apps/codes/Commands.h"
#include "apps/codes/cards/CardCommands.h"

namespace {

// One row serves both dispatch and help: name is compared whole with argv[1], usage is printed
// after the program's name, and run gets the remaining words and returns the exit code.
struct Command {
  std::string_view name;
  std::string_view usage;
  int (*run)(const kelvorn::codes::Args&, std::ostream&, std::ostream&);
};

// One line per subcommand; each lives in its own file.
constexpr Command kCommands[] = {
    {"decode", "decode IMAGE... | decode --photos [DIR] [--each]", kelvorn::codes::DecodeCommand},
    {"cards", "cards [--set maze|home] [--module MM] [--distance M] [--codes FILE] [--assets DIR] OUT.pdf",
     kelvorn::codes::CardsCommand},
    {"png", "png [--set maze|home] [--module MM] [--distance M] [--codes FILE] [--assets DIR] DIR",
     kelvorn::codes::PngCommand},
    {"archive", "archive [--module MM] [--distance M] [--codes FILE] [--assets DIR] OUT.zip",
     kelvorn::codes::ArchiveCommand},
};

// Hands code back so that a caller can print and exit in one statement: 0 when help was asked for,
// 2 when the command is missing or unknown.
int Usage(std::ostream& os, int code) {
  os << "usage: kelvorn-codes COMMAND [ARGS...]\n";
  for (const auto& c : kCommands) os << "  kelvorn-codes " << c.usage << '\n';
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(std::cerr, 2);
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") return Usage(std::cout, 0);
  for (const auto& c : kCommands)
    if (c.name == name) {
      try {
        // argv + 2 skips the program and the command; with argc 2 the range is empty and the
        // subcommand runs without arguments.
        return c.run(kelvorn::codes::Args(argv + 2, argv + argc), std::cout, std::cerr);
      } catch (const std::exception& e) {
        // Exceptions a subcommand lets through end here as exit code 1, with the command named.
        std::cerr << "kelvorn-codes " << name << ": " << e.what() << '\n';
        return 1;
      }
    }
  std::cerr << "kelvorn-codes: unknown command '" << name << "'\n";
  return Usage(std::cerr, 2);
}
