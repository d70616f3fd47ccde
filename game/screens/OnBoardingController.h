#pragma once
// The onboarding panel: remembers whether to show the onboarding again.

#include <string_view>

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"

namespace kelvorn {

class OnBoardingController : public engine::Component {
 public:
  engine::Ref<engine::ui::Toggle> toggle;       // on: do not show again
  engine::Ref<engine::ui::Button> goToMainMenu;

  static constexpr std::string_view OnBoardingKey = "onBoarding";  // "dontShow" or "Show"
  static constexpr std::string_view DontShow = "dontShow";

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Savetoggle();
};

}  // namespace kelvorn
