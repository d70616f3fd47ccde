#pragma once
// The splash: a picture that stays, then fades, then the language choice.

#include <functional>

#include "engine/core/Routine.h"
#include "engine/ui/Image.h"
#include "game/screens/ScreenScript.h"

namespace kelvorn {

class SplashScreenController : public ScreenScript {
 public:
  engine::Ref<engine::ui::Image> splashImage;
  float displayTime = 2;   // seconds fully visible (real time)
  float fadeOutTime = 1;   // seconds of fade (scaled time)

 protected:
  void Start() override;

 private:
  engine::Routine FadeOut(std::function<void()> onComplete);
};

}  // namespace kelvorn
