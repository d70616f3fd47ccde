#pragma once
// Whether this phone can run AR, asked of the AR framework once per run and
// kept for every later caller (not saved between runs).
//
// Callers start the routine on one of their own components, so a caller that
// becomes inactive before the framework has answered gets no answer at all.

#include <functional>
#include <optional>

#include "engine/core/Routine.h"
#include "game/screens/Singleton.h"

namespace kelvorn {

class ArSupportChecker : public PersistentSingleton<ArSupportChecker> {
 public:
  // Calls callback once with true when AR is supported. After the first
  // answer it is called before the start of the routine returns.
  engine::Routine IsArSupported(std::function<void(bool)> callback);

  const std::optional<bool>& isSupported() const { return _isSupported; }  // unset until the first answer

 protected:
  void OnAwake() override {}

 private:
  std::optional<bool> _isSupported;
};

}  // namespace kelvorn
