/*
 * Builds the ranking page, a title and hint above a scrolling list with a back button below, and
 * the row the list is filled with. No rows are made while the page is built: the score reader gets
 * only the list and the row template's key, so RegisterRankingTemplates has to have run by the
 * time rows are wanted. The page is left inactive here.
 */
#include "content/scenes/RankingScene.h"

#include "content/art/Art.h"
#include "content/scenes/UiKit.h"
#include "engine/ui/ScrollList.h"
#include "game/leaderboard/GetScoreFromCloudDb.h"
#include "game/leaderboard/RankNumber.h"
#include "game/leaderboard/RankingController.h"
#include "game/leaderboard/ScoreItem.h"

namespace kelvorn::content {

using engine::SceneObject;
using engine::ui::TextAnchor;

namespace {

constexpr float kRowHeight = 120;

SceneObject* BuildScoreRow(engine::Runtime& rt) {
  auto& row = rt.CreateObject("ScoreItem");
  // Hangs from the middle of its parent's top edge, and its 960 units match the width of
  // ScoreList.
  row.AddComponent<engine::ui::RectTransform>().Place({0.5f, 1}, {0, 0}, {960, kRowHeight}, {0.5f, 1});
  AddImage(row, Palette::Foam);  // a plain card: the panel picture does not stretch to a strip
  auto& rank = Node(rt, "Rank", row, {0, 0.5f}, {70, 0}, {110, kRowHeight});
  auto& rankText = AddText(rank, "", 44, Palette::Sea, TextAnchor::MiddleCenter, true);
  auto& number = rank.AddComponent<RankNumber>();
  number.row = &row;
  number.label = &rankText;
  auto& name = Node(rt, "Name", row, {0, 1}, {135, -14}, {560, 56}, {0, 1});
  auto& nameText = AddText(name, "", 40, Palette::Ink, TextAnchor::MiddleLeft, true);
  // The box is one line high, 56 units for size 40, so a long name must not wrap.
  nameText.wrap = false;
  auto& mail = Node(rt, "Mail", row, {0, 0}, {135, 12}, {560, 44}, {0, 0});
  auto& mailText = AddText(mail, "", 30, Palette::Sea, TextAnchor::MiddleLeft);
  mailText.wrap = false;
  // Spans 755 to 945 of the row's 960 units, clear of the name and mail boxes, which end at 135 +
  // 560 = 695.
  auto& score = Node(rt, "Score", row, {1, 0.5f}, {-110, 0}, {190, kRowHeight});
  auto& scoreText = AddText(score, "", 52, Palette::Coral, TextAnchor::MiddleCenter, true);
  auto& item = row.AddComponent<ScoreItem>();
  item.name = &nameText;
  item.score = &scoreText;
  item.mail = &mailText;
  return &row;
}

}  // namespace

void RegisterRankingTemplates(engine::Runtime& rt) { rt.RegisterTemplate(ScoreRowTemplate, BuildScoreRow); }

void BuildRankingScene(engine::Runtime& rt, engine::Scene&) {
  auto& canvas = MakeCanvas(rt, "RankingCanvas");
  auto& page = MakePage(rt, "RankingScreen", canvas, Sprite("Background"));
  auto& title = Node(rt, "Title", page, {0.5f, 1}, {0, -110}, {980, 140});
  AddTerm(title, "RANKING_TITLE", 72, Palette::White, TextAnchor::MiddleCenter, true);
  auto& hint = Node(rt, "Hint", page, {0.5f, 1}, {0, -215}, {980, 70});
  AddTerm(hint, "RANKING_HINT", 36, Palette::Foam, TextAnchor::MiddleCenter);
  // Rows go from under the title down to just above the back button.
  auto& list = Node(rt, "ScoreList", page, {0.5f, 1}, {0, -270}, {960, 1410}, {0.5f, 1});
  auto& scroll = list.AddComponent<engine::ui::ScrollList>();
  scroll.spacing = 12;
  // The whole list takes the touch, so a drag between rows scrolls too.
  AddImage(list, engine::Color{0, 0, 0, 0}, nullptr, true);
  // Reaches 130 + 75 = 205 units up; on a page 1920 high the list ends at 1920 - 270 - 1410 = 240,
  // leaving 35 between them.
  auto& back = MakeButton(rt, "BackButton", page, {0.5f, 0}, {0, 130}, {520, 150},
                          {.plate = Palette::Sun, .icon = Sprite("IconBack"), .label = "RANKING_BACK", .fontSize = 40});
  auto& screen = page.AddComponent<RankingController>();
  screen.backBtn = &back;
  auto& reader = page.AddComponent<GetScoreFromCloudDb>();
  reader.scoreItem = ScoreRowTemplate;
  reader.scoreItemParent = &list;
}

}  // namespace kelvorn::content
