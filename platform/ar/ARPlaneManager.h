#pragma once
// Plane detection: enabled, surfaces in view become tracked planes as the
// device moves; disabled, no new planes are found (the known ones stay).

#include <cstddef>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "platform/ar/SimulatedWorld.h"

namespace platform::ar {

struct ARPlanesChangedEventArgs {
  std::vector<ARPlane> added, updated, removed;
};

class ARPlaneManager : public engine::Component {
 public:
  engine::Event<ARPlanesChangedEventArgs> planesChanged;

  std::vector<ARPlane> trackables() const;  // the tracked planes, world coordinates
  std::size_t trackablesCount() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace platform::ar
