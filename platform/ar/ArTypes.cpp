/*
 * Gives session states their enumerator names as text.
 */
#include "platform/ar/ArTypes.h"

namespace platform::ar {

std::string ToString(ARSessionState state) {
  switch (state) {
    case ARSessionState::None: return "None";
    case ARSessionState::Unsupported: return "Unsupported";
    case ARSessionState::CheckingAvailability: return "CheckingAvailability";
    case ARSessionState::NeedsInstall: return "NeedsInstall";
    case ARSessionState::Installing: return "Installing";
    case ARSessionState::Ready: return "Ready";
    case ARSessionState::SessionInitializing: return "SessionInitializing";
    case ARSessionState::SessionTracking: return "SessionTracking";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer: 42 gives
  // "42".
  return std::to_string(static_cast<int>(state));
}

}  // namespace platform::ar
