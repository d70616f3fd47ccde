/*
 * Gives the enumerator's name as text; a value outside the enum, such as one from a cast, passes
 * the switch and yields "None".
 */
#include "game/rescue/SwipeDirection.h"

namespace kelvorn {

const char* ToString(SwipeDirection direction) {
  switch (direction) {
    case SwipeDirection::Right: return "Right";
    case SwipeDirection::Left: return "Left";
    case SwipeDirection::Up: return "Up";
    case SwipeDirection::Down: return "Down";
    case SwipeDirection::None: return "None";
  }
  return "None";
}

}  // namespace kelvorn
