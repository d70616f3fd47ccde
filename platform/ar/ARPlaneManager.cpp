#include "platform/ar/ARPlaneManager.h"

namespace platform::ar {

std::vector<ARPlane> ARPlaneManager::trackables() const { return SimulatedWorld::Of(runtime()).planes(); }

std::size_t ARPlaneManager::trackablesCount() const { return SimulatedWorld::Of(runtime()).planes().size(); }

void ARPlaneManager::OnEnable() { SimulatedWorld::Of(runtime()).Register(this); }
void ARPlaneManager::OnDisable() { SimulatedWorld::Of(runtime()).Unregister(this); }

}  // namespace platform::ar
