// The scrolling list: rows stacked from the top, only whole rows shown, and
// a drag that moves them within the overflow.

#include <gtest/gtest.h>

#include "engine/ui/ScrollList.h"
#include "tests/engine/ui/UiScene.h"

namespace {

using namespace uitest;

struct ListScene : UiScene {
  ScrollList* list = nullptr;
  std::vector<SceneObject*> rows;
  // A 400-unit-high list at (100, 100) with n rows of 100 and 10 between.
  explicit ListScene(int n) : UiScene(1080, 1920) {
    auto& r = Element("List", {100, 100}, {600, 400});
    list = &r.object().AddComponent<ScrollList>();
    list->spacing = 10;
    for (int i = 0; i < n; ++i) rows.push_back(&Element("Row" + std::to_string(i), {0, 0}, {600, 100}, &r.object()).object());
    Frames();
  }
  std::vector<int> Shown() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->activeSelf()) out.push_back(static_cast<int>(i));
    return out;
  }
  float TopOf(int i) const {
    const Rect r = RectTransform::Of(*rows[i])->WorldRect();
    return r.y + r.height;
  }
};

TEST(ScrollList, StacksRowsFromTheTopAndShowsOnlyWholeOnes) {
  ListScene ui(6);  // 6 × 100 + 5 × 10 = 650 in a list of 400
  EXPECT_EQ(ui.Shown(), (std::vector<int>{0, 1, 2}));  // the fourth would end at 430
  EXPECT_FLOAT_EQ(ui.TopOf(0), 500);
  EXPECT_FLOAT_EQ(ui.TopOf(1), 390);
  EXPECT_FLOAT_EQ(ui.list->maxScroll(), 250);
}

TEST(ScrollList, AFingerMovingUpShowsTheRowsFurtherDown) {
  ListScene ui(6);
  ui.input.TouchDown(0, {300, 300});
  ui.Frames();
  ui.input.TouchMove(0, {300, 410});
  ui.Frames();
  EXPECT_FLOAT_EQ(ui.list->scroll(), 110);
  EXPECT_EQ(ui.Shown(), (std::vector<int>{1, 2, 3}));
  ui.input.TouchMove(0, {300, 1400});  // far past the end: held at the last row
  ui.Frames();
  EXPECT_FLOAT_EQ(ui.list->scroll(), 250);
  EXPECT_EQ(ui.Shown(), (std::vector<int>{3, 4, 5}));
  ui.input.TouchUp(0, {300, 1400});
  ui.Frames();
  // a drag that begins off the list does nothing
  ui.input.TouchDown(0, {900, 1700});
  ui.Frames();
  ui.input.TouchMove(0, {900, 1000});
  ui.Frames();
  EXPECT_FLOAT_EQ(ui.list->scroll(), 250);
}

TEST(ScrollList, AShortListDoesNotScroll) {
  ListScene ui(2);
  EXPECT_FLOAT_EQ(ui.list->maxScroll(), 0);
  ui.list->ScrollTo(100);
  EXPECT_FLOAT_EQ(ui.list->scroll(), 0);
  EXPECT_EQ(ui.Shown(), (std::vector<int>{0, 1}));
}

}  // namespace
