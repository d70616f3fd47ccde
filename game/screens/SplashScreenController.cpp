/*
 * Waits for the display time, lowers the picture's alpha frame by frame, then asks for the
 * language screen, which is not kept on the back stack.
 */
#include "game/screens/SplashScreenController.h"

#include "engine/core/Runtime.h"
#include "game/screens/LanguageSelectionScreen.h"
#include "game/screens/ScreenManager.h"

namespace kelvorn {

void SplashScreenController::Start() {
  StartRoutine(FadeOut([this] {
    if (auto* sm = ScreenManager()) sm->ShowScreen<LanguageSelectionScreen>(false, true);
  }));
}

engine::Routine SplashScreenController::FadeOut(std::function<void()> onComplete) {
  co_await engine::WaitRealSeconds{displayTime};
  float alpha = 1;
  if (splashImage) splashImage->color.a = alpha;
  co_await engine::NextFrame{};
  for (;;) {
    // With fadeOutTime 1 and frames of 0.25 s, alpha runs 0.75, 0.5, 0.25, and the loop ends at 0.
    alpha -= static_cast<float>(runtime().time().deltaTime) / fadeOutTime;
    if (alpha <= 0) break;
    if (splashImage) splashImage->color.a = alpha;
    co_await engine::NextFrame{};
  }
  if (onComplete) onComplete();
}

}  // namespace kelvorn
