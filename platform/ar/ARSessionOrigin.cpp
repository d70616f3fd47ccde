/*
 * Registers the origin with the simulated world for as long as it is enabled.
 */
#include "platform/ar/ARSessionOrigin.h"

#include "platform/ar/SimulatedWorld.h"

namespace platform::ar {

void ARSessionOrigin::OnEnable() { SimulatedWorld::Of(runtime()).Register(this); }
void ARSessionOrigin::OnDisable() { SimulatedWorld::Of(runtime()).Unregister(this); }

}  // namespace platform::ar
