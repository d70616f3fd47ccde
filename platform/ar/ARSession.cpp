/*
 * Connects the session component to the current runtime's simulated world, which holds the actual
 * session state. Enabling registers the session there and disabling unregisters it.
 */
#include "platform/ar/ARSession.h"

#include "engine/core/Runtime.h"
#include "platform/ar/SimulatedWorld.h"

namespace platform::ar {

ARSessionState ARSession::state() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  return rt ? SimulatedWorld::Of(*rt).state() : ARSessionState::None;
}

engine::AsyncOperationPtr ARSession::CheckAvailability() {
  if (engine::Runtime* rt = engine::Runtime::CurrentOrNull()) return SimulatedWorld::Of(*rt).CheckAvailability();
  // Returned already finished, so a routine awaiting it without a runtime does not wait forever.
  auto op = std::make_shared<engine::AsyncOperation>();  // no device to ask: nothing to wait for
  op->progress = 1;
  op->isDone = true;
  return op;
}

void ARSession::Reset() { SimulatedWorld::Of(runtime()).ResetSession(); }

void ARSession::OnEnable() { SimulatedWorld::Of(runtime()).Register(this); }
void ARSession::OnDisable() { SimulatedWorld::Of(runtime()).Unregister(this); }

}  // namespace platform::ar
