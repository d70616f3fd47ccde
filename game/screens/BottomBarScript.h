/*
 * Holds the button references and the listener tokens that the bar needs to undo its own click
 * subscriptions.
 */
#pragma once
// The bottom bar: score, scan and my-animals buttons.

#include "engine/core/Component.h"
#include "engine/ui/Button.h"

namespace kelvorn {

class ScreenManager;

class BottomBarScript : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> scoreButton;
  engine::Ref<engine::ui::Button> scanButton;
  engine::Ref<engine::ui::Button> myAnimalsButton;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<ScreenManager> _screenManager;
  // Set in OnEnable and put back to 0 in OnDisable, so a token never outlives its listener.
  engine::ListenerToken _scoreToken = 0, _scanToken = 0, _animalsToken = 0;
};

}  // namespace kelvorn
