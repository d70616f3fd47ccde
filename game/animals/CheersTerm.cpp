/*
 * Builds the cheer-to-term table on the first call and returns a reference to that same table
 * afterwards.
 */
#include "game/animals/CheersTerm.h"

namespace kelvorn {

const CheersTerm::Table& CheersTerm::CheerToLocalizedTermMapper() {
  static const Table table = {
      {Cheers::YouMadeIt, YouMadeIt},
      {Cheers::Great, Great},
      {Cheers::WellDone, WellDone},
      {Cheers::Wow, Wow},
  };
  return table;
}

}  // namespace kelvorn
