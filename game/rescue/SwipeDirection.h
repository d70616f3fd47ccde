#pragma once
// The direction of the last recognised swipe.

#include <cstdint>

namespace kelvorn {

enum class SwipeDirection : std::int32_t { Right = 0, Left = 1, Up = 2, Down = 3, None = 4 };

const char* ToString(SwipeDirection direction);

}  // namespace kelvorn
