/*
 * Ties two button clicks to the accept and decline events and to the panel's visibility, listening
 * only while this component is enabled.
 */
#include "game/encounter/WarningPopupController.h"

#include "engine/core/SceneObject.h"

namespace kelvorn {

void WarningPopupController::Show() {
  if (popup) popup->SetActive(true);
}

void WarningPopupController::Hide() {
  if (popup) popup->SetActive(false);
}

void WarningPopupController::OnEnable() {
  if (okBtn) _okToken = okBtn->onClick.AddListener([this] { OkOnClick(); });
  if (closeBtn) _closeToken = closeBtn->onClick.AddListener([this] { CloseOnClick(); });
}

void WarningPopupController::OnDisable() {
  if (okBtn && _okToken) okBtn->onClick.RemoveListener(_okToken);
  if (closeBtn && _closeToken) closeBtn->onClick.RemoveListener(_closeToken);
  _okToken = _closeToken = 0;
}

void WarningPopupController::OkOnClick() {
  // Listeners run before the hide, so a Show() called by one of them is undone by the Hide()
  // below.
  OnAccept.Invoke();
  Hide();
}

void WarningPopupController::CloseOnClick() {
  OnDecline.Invoke();
  Hide();
}

}  // namespace kelvorn
