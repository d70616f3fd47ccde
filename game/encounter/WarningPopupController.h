#pragma once
// The warning shown before coaching (at home, and before the start animal):
// a panel with an ok and a close button. Each button raises its event while
// the panel is still shown, then hides it.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace kelvorn {

class WarningPopupController : public engine::Component {
 public:
  /* AUTHORED */
  engine::Ref<engine::SceneObject> popup;
  engine::Ref<engine::ui::Button> okBtn;
  engine::Ref<engine::ui::Button> closeBtn;

  /* EVENTS */
  engine::Event<> OnAccept;   // ok
  engine::Event<> OnDecline;  // close

  /* OPERATIONS */
  void Show();  // activates popup
  void Hide();  // deactivates it

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OkOnClick();
  void CloseOnClick();

  engine::ListenerToken _okToken = 0;
  engine::ListenerToken _closeToken = 0;
};

}  // namespace kelvorn
