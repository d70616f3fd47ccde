#pragma once
// The ranking screen. Back, or the device's back key, returns to the score
// screen in the menu scene with a cleared screen stack.

#include "engine/ui/Button.h"
#include "game/screens/ScreenScript.h"

namespace kelvorn {

class RankingController : public ScreenScript {
 public:
  engine::Ref<engine::ui::Button> backBtn;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void GoBack();
};

}  // namespace kelvorn
