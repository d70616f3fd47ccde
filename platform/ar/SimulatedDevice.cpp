/*
 * Holds the one process-wide device description.
 */
#include "platform/ar/SimulatedDevice.h"

#include <utility>

namespace platform::ar {
namespace {
SimulatedDevice& Device() {
  // Built on first use, so static initialization order does not matter.
  static SimulatedDevice device;
  return device;
}
}  // namespace

const SimulatedDevice& CurrentSimulatedDevice() { return Device(); }

SimulatedDevice SetSimulatedDevice(const SimulatedDevice& device) { return std::exchange(Device(), device); }

}  // namespace platform::ar
