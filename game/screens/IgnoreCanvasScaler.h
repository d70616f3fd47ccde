#pragma once
// Gives a UI element a scale computed from the screen size, for elements that
// must not follow their canvas's own scaling. Follows resizes at once.

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace kelvorn {

class IgnoreCanvasScaler : public engine::Component {
 public:
  void UpdateScale();
  int currentWidth() const { return _currentResolution[0]; }
  int currentHeight() const { return _currentResolution[1]; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int _currentResolution[2] = {0, 0};
  engine::ListenerToken _hook = 0;
};

}  // namespace kelvorn
