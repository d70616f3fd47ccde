/*
 * Gives a cheer its identifier by switch; a value no case matches drops out to its decimal text,
 * so 7 gives "7".
 */
#include "game/animals/Cheers.h"

namespace kelvorn {

std::string ToString(Cheers cheer) {
  switch (cheer) {
    case Cheers::YouMadeIt: return "YouMadeIt";
    case Cheers::Great: return "Great";
    case Cheers::WellDone: return "WellDone";
    case Cheers::Wow: return "Wow";
  }
  return std::to_string(static_cast<std::int32_t>(cheer));
}

}  // namespace kelvorn
