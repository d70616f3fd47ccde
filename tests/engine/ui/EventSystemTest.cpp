/*
 * Plays touches into a small UI and checks which buttons click, which graphics a ray cast hits and
 * in what order, and what the finders return. Touches are queued on the scene's input and take
 * effect only when a frame runs, so each script alternates touch calls with Frames, or uses Tap,
 * which does both. A press is remembered from the frame that sees the touch begin, and the click
 * is decided when it ends. Listeners count the clicks, so a missing and a doubled click both show.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/EventSystem.h"
#include "engine/ui/UiFinds.h"
#include "tests/engine/ui/UiScene.h"

using namespace uitest;

namespace {

// Two 100 x 100 buttons side by side: A at (100, 100), B at (300, 100).
struct TwoButtons : UiScene {
  // These initializers run after the UiScene base is built, so the root canvas that AddButton
  // hangs the buttons on already exists.
  Button* a = &AddButton("A", {100, 100}, {100, 100});
  Button* b = &AddButton("B", {300, 100}, {100, 100});
  int clicksA = 0, clicksB = 0;
  TwoButtons() {
    // The listeners capture this, so a TwoButtons must stay where it was built; copying or moving
    // it would leave them counting into the old object.
    a->onClick.AddListener([this] { ++clicksA; });
    b->onClick.AddListener([this] { ++clicksB; });
  }
};

// The centre of A, which spans 100 to 200 on both axes; the next point is the centre of B, and the
// last is far from both.
constexpr Vec2 kOnA{150, 150};
constexpr Vec2 kOnB{350, 150};
constexpr Vec2 kOnNothing{700, 700};

// Keeps the order of the hits, topmost first, so a comparison checks the stacking as well as the
// set.
std::vector<std::string> Names(const std::vector<Graphic*>& hits) {
  std::vector<std::string> out;
  for (auto* g : hits) out.push_back(g->object().name());
  return out;
}

}  // namespace

TEST(EventSystem, ClicksNeedTheSameInteractableButtonUnderBeginAndEnd) {
  struct Case {
    const char* why;
    std::function<void(TwoButtons&)> play;
    int clicksA, clicksB;
  };
  const Case cases[] = {
      {"a tap clicks exactly once", [](TwoButtons& ui) { ui.Tap(kOnA); ui.Frames(5); }, 1, 0},
      {"two taps, two clicks", [](TwoButtons& ui) { ui.Tap(kOnA); ui.Tap(kOnA); }, 2, 0},
      {"a held touch clicks only when it ends",
       [](TwoButtons& ui) {
         ui.input.TouchDown(0, kOnA);
         // Ten frames with the finger down show that neither the press nor the holding clicks by
         // itself.
         ui.Frames(10);
         EXPECT_EQ(ui.clicksA, 0);
         ui.input.TouchUp(0, kOnA);
         ui.Frames();
       },
       1, 0},
      {"pressed on A, released on B: nothing",
       [](TwoButtons& ui) {
         ui.input.TouchDown(0, kOnA);
         ui.Frames();
         // The move and the release reach the UI in the same frame, so the release must be judged
         // by where the finger ended, not by where the last frame saw it.
         ui.input.TouchMove(0, kOnB);
         ui.input.TouchUp(0, kOnB);
         ui.Frames(2);
       },
       0, 0},
      {"dragged off and back before release: a click",
       [](TwoButtons& ui) {
         ui.input.TouchDown(0, kOnA);
         ui.Frames();
         ui.input.TouchMove(0, kOnNothing);
         ui.Frames();
         // Inside A but 40 units from the press point on both axes: what has to match is the
         // button, not the position.
         ui.input.TouchUp(0, {110, 190});
         ui.Frames();
       },
       1, 0},
      {"not interactable: nothing", [](TwoButtons& ui) { ui.a->interactable = false; ui.Tap(kOnA); }, 0, 0},
      {"made non-interactable while held: nothing",
       [](TwoButtons& ui) {
         ui.input.TouchDown(0, kOnA);
         ui.Frames();
         // The press was accepted while A was still interactable, so the condition has to be
         // checked again at the release.
         ui.a->interactable = false;
         ui.input.TouchUp(0, kOnA);
         ui.Frames();
       },
       0, 0},
      {"inactive button: nothing", [](TwoButtons& ui) { ui.a->object().SetActive(false); ui.Tap(kOnA); }, 0, 0},
      {"disabled button component: nothing", [](TwoButtons& ui) { ui.a->SetEnabled(false); ui.Tap(kOnA); }, 0, 0},
      {"cancelled touch: nothing",
       [](TwoButtons& ui) {
         ui.input.TouchDown(0, kOnA);
         ui.Frames();
         ui.input.TouchCancel(0);
         ui.Frames(2);
       },
       0, 0},
      {"only the first touch clicks",
       [](TwoButtons& ui) {
         // Finger 0 stays down on empty space throughout, which makes the tap of finger 1 on A a
         // second touch.
         ui.input.TouchDown(0, kOnNothing);
         ui.Frames();
         ui.input.Tap(kOnA, 1);
         ui.Frames(2);
       },
       0, 0},
      {"a tap beside the buttons: nothing", [](TwoButtons& ui) { ui.Tap(kOnNothing); }, 0, 0},
  };
  for (const auto& c : cases) {
    // A fresh scene for each case, so that no click count, held finger or switched-off button
    // carries over to the next.
    TwoButtons ui;
    c.play(ui);
    EXPECT_EQ(ui.clicksA, c.clicksA) << c.why;
    EXPECT_EQ(ui.clicksB, c.clicksB) << c.why;
  }
}

TEST(EventSystem, AChildGraphicPressesItsNearestButton) {
  TwoButtons ui;
  // A label over A that takes ray casts, and a button nested inside B.
  auto& label = ui.AddImage("label", {10, 10}, {80, 80}, &ui.a->object());
  (void)label;
  // Corners are relative to the parent, so inner covers 310 to 340 by 110 to 140 on screen, and
  // the tap at (320, 120) lies within both inner and B.
  auto& inner = ui.AddButton("inner", {10, 10}, {30, 30}, &ui.b->object());
  int innerClicks = 0;
  inner.onClick.AddListener([&] { ++innerClicks; });

  // The label spans 110 to 190 on both axes and lies over A's own image here, so the click has to
  // find its way from the child up to the button.
  ui.Tap(kOnA);
  EXPECT_EQ(ui.clicksA, 1) << "the label's button";
  ui.Tap({320, 120});
  EXPECT_EQ(innerClicks, 1) << "the nearest button, not the outer one";
  EXPECT_EQ(ui.clicksB, 0);
}

TEST(EventSystem, AnOverlayTakesTheTouchEvenWhenTransparentUnlessItIsNoTarget) {
  TwoButtons ui;
  // Added last, so it lies over both buttons and covers the whole screen.
  auto& overlay = ui.AddImage("overlay", {0, 0}, {1080, 1920});
  overlay.color = Color::Clear();
  ui.Tap(kOnA);
  EXPECT_EQ(ui.clicksA, 0) << "alpha 0 still blocks";
  overlay.raycastTarget = false;
  ui.Tap(kOnA);
  EXPECT_EQ(ui.clicksA, 1) << "a graphic that is no ray cast target lets it through";
}

TEST(EventSystem, TheUiDoesNotConsumeTouches) {
  TwoButtons ui;
  ui.input.TouchDown(0, kOnA);
  ui.Frames();
  EXPECT_EQ(ui.input.touchCount(), 1);
  // The UI has already handled this frame, yet game code reading the input still sees the touch as
  // just begun.
  EXPECT_EQ(ui.input.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(EventSystem::Of(ui.rt).pressed(), ui.a);
}

TEST(EventSystem, RaycastOrder) {
  UiScene ui;
  // Canvas 0 (the fixture's): back, then A with child A1, then B over A.
  ui.AddImage("back", {0, 0}, {1080, 1920});
  auto& a = ui.AddImage("A", {100, 100}, {200, 200});
  ui.AddImage("A1", {0, 0}, {50, 50}, &a.object());
  ui.AddImage("B", {150, 150}, {200, 200});
  // Fully transparent but still a ray cast target, so it is expected among the hits; the three
  // after it each fail one condition and must be missing.
  ui.AddImage("ghost", {0, 0}, {1080, 1920}).color = Color::Clear();
  ui.AddImage("pass", {0, 0}, {1080, 1920}).raycastTarget = false;
  ui.AddImage("off", {0, 0}, {1080, 1920}).SetEnabled(false);
  ui.AddImage("hidden", {0, 0}, {1080, 1920}).object().SetActive(false);
  // A second canvas earlier in the hierarchy but sorted on top.
  auto& topCanvas = ui.rt.CreateObject("Top").AddComponent<Canvas>();
  topCanvas.sortingOrder = 5;
  auto& popup = ui.AddImage("popup", {0, 0}, {400, 400}, &topCanvas.object());
  (void)popup;

  // A1 covers 100 to 150 and is hit, while B only starts at 150 and is not.
  EXPECT_EQ(Names(RaycastAll(ui.rt, {120, 120})), (std::vector<std::string>{"popup", "ghost", "A1", "A", "back"}))
      << "sortingOrder first, then later in the hierarchy on top, children over their parent";
  // Now past the edge of A1 but inside both A and B, which overlap from 150 to 300.
  EXPECT_EQ(Names(RaycastAll(ui.rt, {200, 200})), (std::vector<std::string>{"popup", "ghost", "B", "A", "back"}))
      << "later sibling over earlier";
  // Outside the 400 x 400 popup as well, so the canvas with the higher order adds nothing here.
  EXPECT_EQ(Names(RaycastAll(ui.rt, {1000, 1000})), (std::vector<std::string>{"ghost", "back"}));

  topCanvas.sortingOrder = -1;
  EXPECT_EQ(Names(RaycastAll(ui.rt, {120, 120})).back(), "popup") << "now under everything";
  // The member function has to agree with the free one.
  EXPECT_EQ(Names(EventSystem::Of(ui.rt).RaycastAll({120, 120})).back(), "popup");
}

TEST(UiFinds, VisibleTextsAndButtonsByLabel) {
  UiScene ui;
  auto& play = ui.AddButton("PlayButton", {100, 100}, {200, 100});
  auto& label = ui.Element("PlayLabel", {0, 0}, {200, 100}, &play.object()).object().AddComponent<Text>();
  label.text = "Graj";
  auto& title = ui.Element("Title", {0, 1800}, {1080, 100}).object().AddComponent<Text>();
  title.text = "Kelvorn";
  auto& faded = ui.Element("Faded", {0, 0}, {10, 10}).object().AddComponent<Text>();
  faded.text = "invisible";
  faded.color = Color::Clear();
  auto& away = ui.Element("Away", {-5000, -5000}, {10, 10}).object().AddComponent<Text>();
  away.text = "off screen";
  auto& off = ui.Element("Off", {0, 0}, {10, 10}).object().AddComponent<Text>();
  off.text = "inactive";
  off.object().SetActive(false);

  // Three texts drop out, each for its own reason: alpha 0, a rectangle off the screen, an
  // inactive object.
  auto texts = VisibleTexts(ui.rt);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].object, "PlayLabel");
  EXPECT_EQ(texts[0].text, "Graj");
  EXPECT_EQ(texts[1].object, "Title");

  // The text sits on a child object, yet the result is the button above it.
  EXPECT_EQ(FindButtonByLabel(ui.rt, "Graj"), &play);
  EXPECT_EQ(FindButtonByLabel(ui.rt, "Kelvorn"), nullptr) << "a text on no button";
  EXPECT_EQ(FindButton(ui.rt, "PlayButton"), &play);

  int clicks = 0;
  play.onClick.AddListener([&] { ++clicks; });
  ui.Tap(FindButtonByLabel(ui.rt, "Graj")->GetComponent<RectTransform>()->WorldCenter());
  EXPECT_EQ(clicks, 1) << "tapping the centre of what the finder found";

  EXPECT_TRUE(play.Click());
  EXPECT_EQ(clicks, 2);
  // Switching off the button hides its label too, which is why the search by label below comes
  // back empty.
  play.object().SetActive(false);
  EXPECT_FALSE(play.Click()) << "code clicks obey the same rules as taps";
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(FindButtonByLabel(ui.rt, "Graj"), nullptr);
}

TEST(EventSystem, AThrowingClickListenerIsLoggedAndTheFrameGoesOn) {
  TwoButtons ui;
  // Has to exist before the tap, since it is asked afterwards for the error logged during it.
  LogCapture log;
  ui.a->onClick.AddListener([] { throw std::runtime_error("boom"); });
  // The exception must be caught inside the frame; if it got out of Step, it would leave Tap and
  // fail the test here.
  ui.Tap(kOnA);
  EXPECT_EQ(ui.clicksA, 1) << "the other listener still ran";
  EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
}
