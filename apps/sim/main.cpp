// kelvorn-sim: the game headless, driven by a script (see SimRunner.h).
//
//   kelvorn-sim [--data-dir DIR] [--fps N] [--size WxH] [--shots DIR] [--seed N] [--ar sim|off] [--camera SOURCE]
//               [--db sqlite|postgresql] [--config FILE] SCRIPT|-

#include <cstdint>
#include <fstream>
#include <memory>
#include <iostream>
#include <string>

#include "apps/common/Options.h"
#include "apps/common/SimRunner.h"
#include "content/Game.h"

namespace {

// Returns the exit code for a bad command line, so a caller can print the text and leave with one
// return statement.
int Usage() {
  std::cerr << "usage: kelvorn-sim [--data-dir DIR] [--fps N] [--size WxH] [--shots DIR] [--seed N] [--ar sim|off] [--world park|home|room] [--camera SOURCE]\n                   [--db sqlite|postgresql] [--config FILE] SCRIPT|-\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  kelvorn::apps::SimOptions options;
  std::string script;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      // Moves the loop's own index on, so the loop does not read the value again as an option: for
      // "--fps 30" at i = 1 it returns argv[2] and leaves i at 2, and the next round starts at 3.
      // An option in last place throws. A value that starts with a dash is taken as it stands.
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
        return argv[++i];
      };
      if (a == "--data-dir") {
        options.dataDir = value();
      } else if (a == "--fps") {
        options.fps = kelvorn::apps::ParseNumberOption(a, value(), 1, 1000);
      } else if (a == "--size") {
        const auto size = kelvorn::apps::ParseSizeOption(a, value(), 16, 8192);
        options.width = size.width;
        options.height = size.height;
      } else if (a == "--shots") {
        options.screenshotDir = value();
      } else if (a == "--ar") {
        std::string v = value();
        if (v != "sim" && v != "off") throw std::invalid_argument("--ar takes sim or off");
        options.arSimulated = v == "sim";
      } else if (a == "--camera") {
        options.camera = value();
      } else if (a == "--world") {
        options.world = value();
      } else if (a == "--db") {
        std::string v = value();
        if (v != "sqlite" && v != "postgresql") throw std::invalid_argument("--db takes sqlite or postgresql");
        options.database = v;
      } else if (a == "--config") {
        options.config = value();
      } else if (a == "--seed") {
        // The upper bound matches the 32-bit seed, so the cast drops no bits from a number in that
        // range.
        options.seed = static_cast<std::uint32_t>(kelvorn::apps::ParseWholeOption(a, value(), 0, UINT32_MAX));
      } else if (a == "--help" || a == "-h") {
        // Asked-for help is a success, so the 2 from Usage is dropped here.
        Usage();
        return 0;
      } else if (!a.empty() && a[0] == '-' && a != "-") {
        throw std::invalid_argument("unknown option " + a);
      } else {
        // A lone "-" also lands here and later selects standard input. With several script names
        // the last one wins.
        script = a;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "kelvorn-sim: " << e.what() << "\n";
    return Usage();
  }
  if (script.empty()) return Usage();
  options.aesKey = kelvorn::utils::crypto::AesKeySetup::Options{kelvorn::utils::crypto::AesKeySetup::DefaultKeyFile(), true};

  // Declared outside the try because the runner is used after it. The handlers cover construction
  // only.
  std::unique_ptr<kelvorn::apps::SimRunner> made;
  try {
    made = std::make_unique<kelvorn::apps::SimRunner>(options);
  } catch (const std::invalid_argument& e) {
    // The specific handlers must stay ahead of std::exception, which would otherwise take their
    // cases. Rejected options exit with 2 and the usage text, a failed start with 1.
    std::cerr << "kelvorn-sim: " << e.what() << "\n";
    return Usage();
  } catch (const kelvorn::content::DataFolderInUse& e) {
    std::cerr << "kelvorn-sim: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "kelvorn-sim: cannot start the game: " << e.what() << "\n";
    return 1;
  }
  auto& runner = *made;
  if (script == "-") return runner.Run(std::cin, "stdin", std::cout);
  // The script is opened only after the game has started, so start errors are reported before an
  // unreadable script.
  std::ifstream in(script);
  if (!in) {
    std::cerr << "kelvorn-sim: cannot read " << script << "\n";
    return 2;
  }
  return runner.Run(in, script, std::cout);
}
