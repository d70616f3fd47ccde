/*
 * Leads two ways out, the button and the polled escape key, into the same GoBack call, so both
 * behave alike.
 */
#include "game/leaderboard/RankingController.h"

#include "engine/input/Input.h"
#include "game/progress/ScoreScreenController.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"

namespace kelvorn {

void RankingController::OnEnable() {
  if (backBtn) backBtn->onClick.AddListener([this] { GoBack(); });
}

void RankingController::OnDisable() {
  // Clears the button's whole listener list, so enabling the screen again does not stack a second
  // GoBack.
  if (backBtn) backBtn->onClick.RemoveAllListeners();
}

void RankingController::Update() {
  if (engine::Input::Of(runtime()).GetKeyDown("escape")) GoBack();
}

void RankingController::GoBack() {
  if (auto* manager = ScreenManager()) manager->ShowScreen<ScoreScreenController>(SceneNames::MenuScene, nullptr, false, true);
}

}  // namespace kelvorn
