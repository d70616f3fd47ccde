/*
 * Counts and logs each buzz instead of driving any hardware, behind a shared slot that Vibrator()
 * fills with a LoggingVibration when it is empty.
 */
#include "platform/os/Vibration.h"

#include "engine/core/Log.h"

namespace platform::os {

void LoggingVibration::Vibrate() {
  ++_buzzes;
  engine::LogInfo("Vibrate: buzz");
}

namespace {
std::shared_ptr<Vibration>& Slot() {
  static std::shared_ptr<Vibration> vibration;
  return vibration;
}
}  // namespace

Vibration& Vibrator() {
  auto& slot = Slot();
  if (!slot) slot = std::make_shared<LoggingVibration>();
  return *slot;
}

void SetVibrator(std::shared_ptr<Vibration> vibration) { Slot() = std::move(vibration); }

ScopedVibrator::ScopedVibrator(std::shared_ptr<Vibration> vibration) : _previous(Slot()) {
  SetVibrator(std::move(vibration));
}
// Putting back a null pointer leaves the slot empty, so the next Vibrator() call makes a new
// LoggingVibration.
ScopedVibrator::~ScopedVibrator() { SetVibrator(std::move(_previous)); }

}  // namespace platform::os
