#include "game/screens/OnBoardingPanel.h"

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/screens/OnBoardingController.h"

namespace kelvorn {
namespace {

// Marks a run in which the panel was closed. It lives in the persistent
// scene, so it outlasts scene loads and goes with the run.
struct OnBoardingClosed : engine::Component {};

}  // namespace

bool OnBoardingPanel::ShouldShow(engine::Runtime& runtime) {
  if (runtime.prefs().GetString(OnBoardingController::OnBoardingKey) == OnBoardingController::DontShow)
    return false;
  return runtime.FindObjectOfType<OnBoardingClosed>() == nullptr;
}

void OnBoardingPanel::OnEnable() {
  if (!ShouldShow(runtime())) {
    object().SetActive(false);
    return;
  }
  if (closeButton) _closeToken = closeButton->onClick.AddListener([this] { Close(); });
}

void OnBoardingPanel::OnDisable() {
  if (closeButton && _closeToken) closeButton->onClick.RemoveListener(_closeToken);
  _closeToken = 0;
}

void OnBoardingPanel::Close() {
  if (!runtime().FindObjectOfType<OnBoardingClosed>()) {
    auto& mark = runtime().CreateObject("OnBoardingClosed");
    mark.AddComponent<OnBoardingClosed>();
    runtime().DontDestroyOnLoad(&mark);
  }
  object().SetActive(false);
}

}  // namespace kelvorn
