/*
 * Shows the ranking screen when its button is clicked, provided a ScreenManager exists at that
 * moment.
 */
#include "game/leaderboard/OpenRanking.h"

#include "game/leaderboard/RankingController.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"

namespace kelvorn {

void OpenRanking::OnEnable() {
  if (ranking)
    ranking->onClick.AddListener([] {
      if (auto* manager = ScreenManager::Instance())
        manager->ShowScreen<RankingController>(SceneNames::Ranking, nullptr, false, false);
    });
}

void OpenRanking::OnDisable() {
  // No token is kept, so this clears the button's listeners wholesale.
  if (ranking) ranking->onClick.RemoveAllListeners();
}

}  // namespace kelvorn
