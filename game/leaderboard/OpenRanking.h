#pragma once
// The button that opens the ranking screen in its own scene.

#include "engine/ui/Button.h"

namespace kelvorn {

class OpenRanking : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> ranking;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace kelvorn
