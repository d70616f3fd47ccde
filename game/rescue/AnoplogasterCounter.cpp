#include "game/rescue/AnoplogasterCounter.h"

#include <functional>

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/screens/Log.h"

namespace kelvorn {

AnoplogasterCounter::AnoplogasterCounter() {
  RegisterMethod("CheckCounter", std::function<void(int)>([this](int b) { CheckCounter(b); }));
}

void AnoplogasterCounter::CheckCounter(std::int32_t) {
  auto& prefs = runtime().prefs();
  counter = prefs.GetInt(counterName, 0);
  const std::int32_t n = counter + 1;
  Log::log("counter:  " + std::to_string(n));
  // A complete count is stored as 0: kept at n it would read full at every
  // later call, never stored it would stay one short for ever.
  prefs.SetInt(counterName, n == rubbishQuantity ? 0 : n);
  prefs.Save();
}

}  // namespace kelvorn
