#pragma once
// Which printed code set a scanned code belongs to. The text form ("Home",
// "Labyrinth") is stored as the value of collected marks.

#include <cstdint>
#include <string>

namespace kelvorn {

enum class QrCodeLocation : std::int32_t {
  None = 0,
  Home = 1,
  Labyrinth = 2,
};

// The identifier ("Labyrinth"); a value outside the enumeration gives its
// decimal text.
std::string ToString(QrCodeLocation location);

}  // namespace kelvorn
