#include "game/encounter/Vector2Extension.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace kelvorn {

bool Vector2Extension::IsPointerOverUIObject(engine::Vec2 pos) {
  // Every ray cast target is a graphic, whatever its alpha; the walk keeps
  // the rule that only an object that draws UI counts, should other kinds
  // of target ever join the cast.
  for (engine::ui::Graphic* hit : engine::ui::RaycastAll(engine::Runtime::Current(), pos))
    if (hit && hit->object().GetComponent<engine::ui::Graphic>()) return true;
  return false;
}

}  // namespace kelvorn
