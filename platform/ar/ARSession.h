#pragma once
// The AR session: enabled, the device runs it (installing and starting up
// first where needed); disabled, it stops. The session state and the
// availability check are static, one per runtime, as there is one device.

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "platform/ar/ArTypes.h"

namespace platform::ar {

class ARSession : public engine::Component {
 public:
  static ARSessionState state();                      // of the current runtime's device; None without one
  // Finds out whether the device can run AR; done a few frames later (at
  // once when the state is already known). Await it in a routine.
  static engine::AsyncOperationPtr CheckAvailability();
  void Reset();  // forgets planes; a running session initializes and tracks again

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace platform::ar
