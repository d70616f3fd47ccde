#pragma once
// Keeps the onboarding panel to the start of a run. It shows until the
// player has asked not to see it again, its button always closes it, and
// once closed it stays closed for the rest of the run, although the menu
// scene is built anew after every scan and every Take.
//
// Sits on the panel after its OnBoardingController, so the button saves the
// toggle before it closes. That controller drops every listener of the
// button whenever the panel goes, so the close is added again each time the
// panel shows.

#include "engine/core/Component.h"
#include "engine/ui/Button.h"

namespace kelvorn {

class OnBoardingPanel : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> closeButton;  // the panel's button

  // Not asked away ("dontShow" stored) and not closed yet in this run.
  static bool ShouldShow(engine::Runtime& runtime);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Close();
  engine::ListenerToken _closeToken = 0;
};

}  // namespace kelvorn
