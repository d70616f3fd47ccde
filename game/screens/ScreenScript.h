#pragma once
// Base of every screen: the component on the root object of a full-screen page.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kelvorn {

class ScreenManager;

class ScreenScript : public engine::Component {
 public:
  kelvorn::ScreenManager* ScreenManager();  // the manager, cached while it lives

  void Show();  // activates the screen's object, then OnShow()
  void Hide();  // OnHide(), then deactivates the screen's object

 protected:
  virtual void OnHide() {}
  virtual void OnShow() {}

 private:
  engine::Ref<kelvorn::ScreenManager> screenManager;
};

}  // namespace kelvorn
