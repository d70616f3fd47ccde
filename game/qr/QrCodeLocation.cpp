/*
 * Turns a location into text with a switch; an unlisted value such as 7 matches no case and
 * becomes "7".
 */
#include "game/qr/QrCodeLocation.h"

namespace kelvorn {

std::string ToString(QrCodeLocation location) {
  switch (location) {
    case QrCodeLocation::None: return "None";
    case QrCodeLocation::Home: return "Home";
    case QrCodeLocation::Labyrinth: return "Labyrinth";
  }
  return std::to_string(static_cast<std::int32_t>(location));
}

}  // namespace kelvorn
