/*
 * Works out the row's place once per enable, counting from one, so a row moved later keeps its old
 * number until enabled again.
 */
#include "game/leaderboard/RankNumber.h"

#include <string>

#include "engine/core/SceneObject.h"

namespace kelvorn {

void RankNumber::OnEnable() {
  if (!row || !label || !row->parent()) return;
  const auto siblings = row->parent()->children();
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i] == row.get()) label->text = std::to_string(i + 1) + ".";
}

}  // namespace kelvorn
