#pragma once
// Plane detection: enabled, surfaces in view become tracked planes as the
// device moves; disabled, no new planes are found (the known ones stay).
//
// While enabled and showPlanes is set, every tracked plane is drawn where it
// lies as faint dots, so the player sees which surface was found; disabled
// (the animal placed), the dots go away with it.

#include <cstddef>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "platform/ar/SimulatedWorld.h"

namespace platform::ar {

struct ARPlanesChangedEventArgs {
  std::vector<ARPlane> added, updated, removed;
};

class ARPlaneManager : public engine::Component {
 public:
  engine::Event<ARPlanesChangedEventArgs> planesChanged;
  bool showPlanes = true;
  static constexpr float kDotSpacing = 0.1f;  // metres between the dots
  static constexpr float kLift = 0.003f;      // over the surface, so the dots never sink into it

  std::vector<ARPlane> trackables() const;  // the tracked planes, world coordinates
  std::size_t trackablesCount() const;
  // The objects drawing the planes, one per plane shown.
  std::vector<engine::SceneObject*> planeVisuals() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  struct Visual {
    TrackableId id = 0;
    engine::Ref<engine::SceneObject> object;
    engine::Vec2 size;
  };
  void SyncVisuals();
  void DropVisuals();
  std::vector<Visual> _visuals;
};

// Faint white dots kDotSpacing apart over a plane of this size, on clear
// texels; at most 512 texels a side.
engine::TexturePtr PlaneDotsTexture(engine::Vec2 size);

}  // namespace platform::ar
