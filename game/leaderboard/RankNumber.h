#pragma once
// The place shown at the start of a ranking row ("1.", "2.", ...): the row's
// position among its siblings, as the list orders them.

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace kelvorn {

class RankNumber : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> row;  // the row whose position counts
  engine::Ref<engine::ui::Text> label;

 protected:
  void OnEnable() override;
};

}  // namespace kelvorn
