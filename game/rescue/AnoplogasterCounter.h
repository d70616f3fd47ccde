#pragma once
// A piece count kept in the preference store, advanced by the fangtooth's
// animation events. It lives across encounters and games, so a full count
// starts over at 0 rather than sticking one short of full.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"

namespace kelvorn {

class AnoplogasterCounter : public engine::Component {
 public:
  AnoplogasterCounter();

  std::int32_t counter = 0;         // the stored count read at the last call
  std::string counterName;          // preference key of the count
  std::int32_t rubbishQuantity = 0; // the count that completes it

  void CheckCounter(std::int32_t b);  // animation event; b is not used
};

}  // namespace kelvorn
