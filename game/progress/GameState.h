#pragma once
// How far the current game has come. Never stored: derived from the collected
// marks each time it is needed (GameProgress::DeriveGameState).

#include <cstdint>
#include <string>

namespace kelvorn {

enum class GameState : std::int32_t {
  None = 0,  // not derived yet
  ReadyToStart = 1,
  InProgress = 2,
  Finished = 3,
};

// The identifier ("InProgress"); a value outside the enumeration gives its
// decimal text.
std::string ToString(GameState state);

}  // namespace kelvorn
