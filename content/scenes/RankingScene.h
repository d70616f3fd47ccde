#pragma once
// The scene "Ranking": this year's best scores in a scrolling list, and the
// row template the list is made of.

#include "engine/core/Runtime.h"

namespace kelvorn::content {

inline constexpr const char* ScoreRowTemplate = "Templates/ScoreItem";

void BuildRankingScene(engine::Runtime& rt, engine::Scene& scene);
void RegisterRankingTemplates(engine::Runtime& rt);

}  // namespace kelvorn::content
