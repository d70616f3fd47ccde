/*
 * Copies three ready-made texts into the row, skipping each label that is not set.
 */
#include "game/leaderboard/ScoreItem.h"

namespace kelvorn {

void ScoreItem::SetScoreItem(const std::string& n, const std::string& s, const std::string& m) {
  if (name) name->text = n;
  if (score) score->text = s;
  if (mail) mail->text = m;
}

}  // namespace kelvorn
