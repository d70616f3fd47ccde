#pragma once
// The cheers spoken after an animal is taken.

#include <array>
#include <cstdint>
#include <string>

namespace kelvorn {

enum class Cheers : std::int32_t {
  YouMadeIt = 0,
  Great = 1,
  WellDone = 2,
  Wow = 3,
};

// Every cheer in value order; the encounter screens pick one at random.
inline constexpr std::array<Cheers, 4> AllCheers = {Cheers::YouMadeIt, Cheers::Great,
                                                    Cheers::WellDone, Cheers::Wow};

// The identifier ("WellDone"); a value outside the enumeration gives its
// decimal text.
std::string ToString(Cheers cheer);

}  // namespace kelvorn
