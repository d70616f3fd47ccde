#pragma once
// The localization terms of the cheers.

#include <string_view>

#include "game/animals/Cheers.h"
#include "game/animals/OrderedTable.h"

namespace kelvorn {

struct CheersTerm {
  CheersTerm() = delete;

  static constexpr std::string_view YouMadeIt = "YOU_MADE_IT";
  static constexpr std::string_view Great = "GREAT";
  static constexpr std::string_view WellDone = "WELL_DONE";
  static constexpr std::string_view Wow = "WOW";

  using Table = OrderedTable<Cheers, std::string_view>;
  static const Table& CheerToLocalizedTermMapper();  // all four cheers, in value order
};

}  // namespace kelvorn
