// What the finds call visible is what the renderer draws: a button hidden by
// any means the game uses (scaled to nothing before its reveal, a holder
// switched off after a Take, a faded label) is neither seen nor pressed, and
// the screen image agrees pixel for pixel.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiFinds.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/ui/UiScene.h"

using namespace uitest;

namespace {

// A Take button as the encounter screen builds it: a holder, the button
// under it with a see-through plate (so the only ink is the label's), and
// its label under the button.
struct TakeScene : UiScene {
  RectTransform* holder;
  Button* button;
  Text* label;

  TakeScene() : UiScene(400, 400) {
    holder = &Element("TakeButtonHolder", {100, 100}, {200, 120});
    button = &AddButton("TakeButton", {0, 0}, {200, 120}, &holder->object());
    button->GetComponent<Image>()->color = Color::Clear();
    auto& r = Element("Label", {0, 0}, {200, 120}, &button->object());
    label = &r.object().AddComponent<Text>();
    label->text = "Take";
    label->fontSize = 48;
    label->alignment = TextAnchor::MiddleCenter;
  }

  int Ink() { return engine::testing::InkOf(Renderer::Of(rt).ReadScreen(), Color::Black()).count; }
  bool Listed() {
    for (auto& t : VisibleTexts(rt))
      if (t.text == "Take") return true;
    return false;
  }
};

struct Case {
  const char* what;
  std::function<void(TakeScene&)> change;
  bool seen;     // the label is drawn and listed
  bool pressed;  // a finger at the button's centre presses it
};

TEST(Visibility, FollowsWhatTheRendererDraws) {
  const Case cases[] = {
      {"as built", [](TakeScene&) {}, true, true},
      // The encounter screen's way of hiding Take until its "play" reveal.
      {"button scaled to 0", [](TakeScene& s) { s.button->object().SetLocalScale({0, 0, 1}); }, false, false},
      {"holder scaled to 0", [](TakeScene& s) { s.holder->object().SetLocalScale({0, 0, 1}); }, false, false},
      {"holder flat in y only", [](TakeScene& s) { s.holder->object().SetLocalScale({1, 0, 1}); }, false, false},
      {"mid-reveal, half size", [](TakeScene& s) { s.button->object().SetLocalScale({0.5f, 0.5f, 1}); }, true, true},
      // Scaled so far down that the glyphs round to nothing.
      {"label at 0.01", [](TakeScene& s) { s.label->object().SetLocalScale({0.01f, 0.01f, 1}); }, false, true},
      {"holder inactive (after a Take)", [](TakeScene& s) { s.holder->object().SetActive(false); }, false, false},
      {"label disabled", [](TakeScene& s) { s.label->SetEnabled(false); }, false, true},
      {"label transparent", [](TakeScene& s) { s.label->color.a = 0; }, false, true},
      {"label empty", [](TakeScene& s) { s.label->text.clear(); }, false, true},
      {"canvas disabled", [](TakeScene& s) { s.canvas->SetEnabled(false); }, false, false},
      {"holder off the screen", [](TakeScene& s) { s.holder->anchoredPosition = {2000, 0}; }, false, false},
      {"button disabled", [](TakeScene& s) { s.button->SetEnabled(false); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TakeScene s;
    c.change(s);
    s.Frames();
    EXPECT_EQ(s.Ink() > 0, c.seen) << "the renderer";
    EXPECT_EQ(s.Listed(), c.seen) << "VisibleTexts";
    EXPECT_EQ(IsVisible(s.rt, *s.label), c.seen);
    EXPECT_EQ(FindButtonByLabel(s.rt, "Take"), c.seen && c.pressed ? s.button : nullptr);
    EXPECT_EQ(FindButton(s.rt, "TakeButton"), c.pressed ? s.button : nullptr);
  }
}

TEST(Visibility, ACoveredButtonIsNotPressableButASeeThroughOverlayLetsItThrough) {
  TakeScene s;
  auto& popup = s.AddImage("Popup", {0, 0}, {400, 400});
  s.Frames();
  EXPECT_EQ(FindButton(s.rt, "TakeButton"), nullptr) << "a tap there would land on the popup";
  EXPECT_EQ(FindButtonByLabel(s.rt, "Take"), nullptr);

  popup.raycastTarget = false;  // a tint that lets touches through
  EXPECT_EQ(FindButton(s.rt, "TakeButton"), s.button);
  EXPECT_EQ(FindButtonByLabel(s.rt, "Take"), s.button);
  EXPECT_EQ(SelectableAt(s.rt, s.button->GetComponent<RectTransform>()->WorldCenter()), s.button);
}

}  // namespace
