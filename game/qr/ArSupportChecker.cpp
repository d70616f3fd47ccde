#include "game/qr/ArSupportChecker.h"

#include "platform/ar/ARSession.h"

namespace kelvorn {

using platform::ar::ARSession;
using platform::ar::ARSessionState;

engine::Routine ArSupportChecker::IsArSupported(std::function<void(bool)> callback) {
  if (_isSupported) {
    callback(*_isSupported);
    co_return;
  }
  // The routine runs on the caller's component; the checker is only
  // borrowed across the wait, so look again before writing into it.
  const engine::Ref<ArSupportChecker> self(this);
  const ARSessionState before = ARSession::state();
  if (before == ARSessionState::None || before == ARSessionState::CheckingAvailability)
    co_await ARSession::CheckAvailability();
  // Needs install, installing and an undecided framework all count as supported.
  const bool supported = ARSession::state() != ARSessionState::Unsupported;
  if (ArSupportChecker* checker = self.get()) checker->_isSupported = supported;
  callback(supported);
}

}  // namespace kelvorn
