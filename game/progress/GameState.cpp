/*
 * Turns a state into its name by using its number as an index, so the table must follow the
 * enumeration's order.
 */
#include "game/progress/GameState.h"

#include <array>

namespace kelvorn {

std::string ToString(GameState state) {
  static const std::array<const char*, 4> names = {"None", "ReadyToStart", "InProgress", "Finished"};
  auto v = static_cast<std::int32_t>(state);
  if (v < 0 || v >= static_cast<std::int32_t>(names.size())) return std::to_string(v);
  return names[static_cast<std::size_t>(v)];
}

}  // namespace kelvorn
