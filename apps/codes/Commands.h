#pragma once
// The subcommands of kelvorn-codes. Each gets the words after its name and
// returns the exit code: 0 done, 1 something could not be read or made,
// 2 bad usage (with a message on err).

#include <iosfwd>
#include <string>
#include <vector>

namespace kelvorn::codes {

using Args = std::vector<std::string>;

int DecodeCommand(const Args& args, std::ostream& out, std::ostream& err);  // decode IMAGE... | --photos DIR

}  // namespace kelvorn::codes
