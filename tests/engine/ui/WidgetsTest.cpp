/*
 * Drives the UI widgets the way a player would: a scene is built in code, touches, keys and typed
 * text go into its input, frames are stepped, and the widget's state is compared with the events
 * its listeners recorded. Raw touches, keys and text are followed by Frames() before a check,
 * while Tap is followed by checks directly. The input field tests share one scene that logs each
 * change and each end of an edit. The caret test reads rendered pixels, because it is about where
 * the caret is drawn.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/SwipeDetector.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UiScene.h"

using namespace uitest;

TEST(Toggle, AClickFlipsItAndRaisesTheNewValue) {
  UiScene ui;
  auto& box = ui.AddImage("box", {100, 100}, {100, 100});
  auto& check = ui.AddImage("check", {10, 10}, {80, 80}, &box.object());
  // The checkmark covers the middle of the box, so (150, 150) lies inside both. With its raycast
  // off, the tap is left to the box, which holds the toggle.
  check.raycastTarget = false;
  auto& toggle = box.object().AddComponent<Toggle>();
  toggle.graphic = &check;
  // Set after the graphic is assigned, as the checkmark is expected to be hidden already, before
  // any frame is stepped.
  toggle.SetIsOnWithoutNotify(false);
  std::vector<bool> values;
  toggle.onValueChanged.AddListener([&](bool v) { values.push_back(v); });

  EXPECT_FALSE(check.enabled()) << "the checkmark follows isOn";
  ui.Tap({150, 150});
  EXPECT_TRUE(toggle.isOn());
  EXPECT_TRUE(check.enabled());
  ui.Tap({150, 150});
  EXPECT_EQ(values, (std::vector<bool>{true, false}));

  toggle.SetIsOn(false);
  EXPECT_EQ(values.size(), 2u) << "no change, no event";
  toggle.interactable = false;
  ui.Tap({150, 150});
  EXPECT_FALSE(toggle.Click());
  EXPECT_FALSE(toggle.isOn());
}

namespace {

// An input field with its text under it, plus a log of the events it raises. The listeners capture
// this scene by address, so it must stay where it was built and not be copied or moved.
struct FieldScene : UiScene {
  InputField* field;
  Text* shown;
  std::vector<std::string> changes, ends;
  FieldScene() {
    auto& bg = AddImage("field", {100, 100}, {400, 80});
    shown = &Element("text", {0, 0}, {400, 80}, &bg.object()).object().AddComponent<Text>();
    // The text fills the same rectangle as the background. It gives up touches so that a tap
    // reaches the object holding the InputField.
    shown->raycastTarget = false;
    field = &bg.object().AddComponent<InputField>();
    field->textComponent = shown;
    field->onValueChanged.AddListener([this](std::string t) { changes.push_back(t); });
    field->onEndEdit.AddListener([this](std::string t) { ends.push_back(t); });
  }
};

}  // namespace

TEST(InputField, SetTextRaisesOnceAndOnlyOnAChange) {
  FieldScene ui;
  ui.field->SetText("Ala");
  ui.field->SetText("Ala");
  ui.field->SetText("Ola");
  EXPECT_EQ(ui.changes, (std::vector<std::string>{"Ala", "Ola"}));
  EXPECT_EQ(ui.shown->text, "Ola");
  // Replaces "Ola" silently: the text changes while the log stays at two entries.
  ui.field->SetTextWithoutNotify("Ewa");
  EXPECT_EQ(ui.changes.size(), 2u);
  EXPECT_EQ(ui.field->text(), "Ewa");

  // Ł, ó and ź take two bytes each and d takes one, so three letters are five bytes here. A cut at
  // three bytes would split the ó.
  ui.field->characterLimit = 3;
  ui.field->SetText("Łódź");  // four letters, seven bytes
  EXPECT_EQ(ui.field->text(), "Łód") << "the limit counts letters, not bytes";
  ui.field->SetText("Łódka");
  EXPECT_EQ(ui.changes.back(), "Łód");
  EXPECT_EQ(ui.changes.size(), 3u) << "cut to the same text: no second event";
}

TEST(InputField, TapToTypeBackspaceAndEndTheEdit) {
  FieldScene ui;
  ui.input.TypeText("x");
  ui.Frames();
  EXPECT_EQ(ui.field->text(), "") << "not focused: typing goes nowhere";

  ui.Tap({150, 150});
  ASSERT_TRUE(ui.field->isFocused());
  ui.input.TypeText("Zoś");
  ui.Frames();
  ui.input.KeyDown("backspace");
  ui.Frames();
  ui.input.KeyUp("backspace");
  ui.input.TypeText("a\n");
  ui.Frames();
  EXPECT_EQ(ui.field->text(), "Zoa") << "backspace removes a whole letter; no line breaks";
  // One entry per edit, not per letter: "Zoś" arrives in one go and is reported once.
  EXPECT_EQ(ui.changes, (std::vector<std::string>{"Zoś", "Zo", "Zoa"}));

  ui.input.KeyDown("return");
  ui.Frames();
  EXPECT_FALSE(ui.field->isFocused());
  EXPECT_EQ(ui.ends, (std::vector<std::string>{"Zoa"}));

  ui.input.KeyUp("return");
  // Nothing is typed in this second edit, yet ending it still adds an entry to ends.
  ui.Tap({150, 150});
  ui.Tap({900, 900});
  EXPECT_FALSE(ui.field->isFocused()) << "a touch elsewhere ends the edit";
  EXPECT_EQ(ui.ends.size(), 2u);
}

namespace {

// One frame with a key pressed, then released.
void Press(FieldScene& ui, const char* key) {
  // The release gets a frame of its own, so pressing the same key twice in a row counts as two
  // separate presses.
  ui.input.KeyDown(key);
  ui.Frames();
  ui.input.KeyUp(key);
  ui.Frames();
}

}  // namespace

TEST(InputField, EditsAtTheCaretByCodePoint) {
  FieldScene ui;
  ui.Tap({150, 150});
  ui.input.TypeText("Gżegżółka");
  ui.Frames();
  // caretPosition is a byte offset, which is why it can be compared with size().
  EXPECT_EQ(ui.field->caretPosition(), ui.field->text().size()) << "typing leaves the caret at the end";
  Press(ui, "home");
  Press(ui, "right");
  Press(ui, "right");  // after "Gż"
  EXPECT_EQ(ui.field->caretPosition(), 3u) << "ż is two bytes, one step";
  Press(ui, "backspace");  // the ż goes
  ui.input.TypeText("rz");
  ui.Frames();
  EXPECT_EQ(ui.field->text(), "Grzegżółka");
  Press(ui, "delete");  // the e after the caret
  EXPECT_EQ(ui.field->text(), "Grzgżółka");
  // From the end, two steps left pass the a and the k, leaving the caret just after the ł.
  Press(ui, "end");
  Press(ui, "left");
  Press(ui, "left");
  Press(ui, "backspace");  // ł, two bytes
  EXPECT_EQ(ui.field->text(), "Grzgżóka");
  Press(ui, "home");
  Press(ui, "backspace");  // nothing before the caret
  Press(ui, "left");
  EXPECT_EQ(ui.field->text(), "Grzgżóka");
  EXPECT_EQ(ui.field->caretPosition(), 0u);
}

TEST(InputField, APasteKeepsOneLineOfWellFormedTextWithinTheLimit) {
  FieldScene ui;
  // "jan.kowalski" is exactly twelve letters, so the first part of the paste fills the field.
  ui.field->characterLimit = 12;
  ui.Tap({150, 150});
  // as a clipboard may hold it: a line break, a tab, a stray byte
  ui.input.TypeText("jan.kowalski\r\n@\tpoczta\xC0.pl");
  ui.Frames();
  EXPECT_EQ(ui.field->text(), "jan.kowalski");
  Press(ui, "backspace");
  ui.input.TypeText("ąę");  // room for one more letter only
  ui.Frames();
  EXPECT_EQ(ui.field->text(), "jan.kowalską");
  // The paste, the backspace and the typed ą make three changes; the ę that did not fit adds none.
  EXPECT_EQ(ui.changes.size(), 3u);
}

TEST(InputField, TheCaretIsDrawnWhereTheNextLetterGoes) {
  FieldScene ui;
  ui.shown->alignment = TextAnchor::MiddleLeft;
  ui.shown->color = Color::Bytes(200, 0, 0);
  ui.shown->fontSize = 40;
  auto& renderer = Renderer::Of(ui.rt);
  renderer.SetEnabled(true);
  // the column of caret-red pixels on the field's middle row
  auto caretColumns = [&] {
    // The field spans y 100 to 180, so row 140 is its middle. A pixel takes four bytes, and the
    // thresholds leave some room around the text colour (200, 0, 0) for blended edges.
    std::vector<int> xs;
    const Texture& screen = renderer.ReadScreen();
    for (int x = 100; x < 500; ++x) {
      const auto* p = screen.data() + (static_cast<std::size_t>(140) * screen.width() + x) * 4;
      if (p[0] > 150 && p[1] < 60 && p[2] < 60) xs.push_back(x);
    }
    return xs;
  };
  ui.Frames();
  EXPECT_TRUE(caretColumns().empty()) << "no caret before the field is focused";
  ui.Tap({150, 150});
  ui.Frames();
  auto empty = caretColumns();
  ASSERT_FALSE(empty.empty()) << "a caret at the start of the empty field";
  // The text is left-aligned and the field begins at x = 100, which leaves the caret a few pixels
  // of margin.
  EXPECT_LT(empty.front(), 106);
  ui.input.TypeText("Ala");
  ui.Frames();
  // after the text, so right of where it stood; the letters are red too, so
  // take the right-most red column
  auto typed = caretColumns();
  ASSERT_FALSE(typed.empty());
  EXPECT_GT(typed.back(), empty.back() + 40);
  // it blinks: some later frame has none of the lit caret columns
  bool dark = false;
  for (int i = 0; i < 70 && !dark; ++i) {
    ui.Frames();
    auto now = caretColumns();
    // The letters stay red while the caret is off, so a dark caret shows as the right-most red
    // column moving back to the left. The empty check comes first because back() needs an element.
    dark = now.empty() || now.back() < typed.back();
  }
  EXPECT_TRUE(dark) << "the caret blinks";
}

TEST(SwipeDetector, HorizontalDragsOnItsRectangle) {
  struct Case {
    Vec2 from, to;
    std::optional<SwipeDetector::Direction> got;
    const char* why;
  };
  using D = SwipeDetector::Direction;
  // The detector covers the lower half of a 1080 x 1920 screen.
  const Case cases[] = {
      {{800, 500}, {300, 520}, D::Left, "leftwards"},
      {{300, 500}, {800, 480}, D::Right, "rightwards"},
      {{500, 500}, {530, 500}, std::nullopt, "too short"},
      {{500, 200}, {600, 800}, std::nullopt, "more up than sideways"},
      {{800, 1500}, {300, 500}, std::nullopt, "began outside its rectangle"},
  };
  for (const auto& c : cases) {
    // A new scene for each case, so no touch or recorded swipe carries over.
    UiScene ui;
    auto& strip = ui.Element("strip", {0, 0}, {1080, 960}).object().AddComponent<SwipeDetector>();
    strip.minDistance = 100;
    std::vector<D> got;
    strip.onSwipe.AddListener([&](D d) { got.push_back(d); });
    ui.input.TouchDown(0, c.from);
    ui.Frames();
    // The finger passes through the midpoint in a frame of its own, so the drag is seen as
    // movement and not only as a press and a release.
    ui.input.TouchMove(0, (c.from + c.to) * 0.5f);
    ui.Frames();
    ui.input.TouchUp(0, c.to);
    ui.Frames();
    if (c.got) {
      EXPECT_EQ(got, (std::vector<D>{*c.got})) << c.why;
    } else {
      EXPECT_TRUE(got.empty()) << c.why;
    }
  }
}

TEST(SwipeDetector, DistanceIsInCanvasUnitsAndACancelSwipesNothing) {
  UiScene ui(540, 960);
  ui.canvas->object().AddComponent<CanvasScaler>().matchWidthOrHeight = 0.5f;  // factor 0.5
  auto& strip = ui.Element("strip", {0, 0}, {1080, 1920}).object().AddComponent<SwipeDetector>();
  strip.minDistance = 100;
  int swipes = 0;
  strip.onSwipe.AddListener([&](SwipeDetector::Direction) { ++swipes; });
  ui.input.TouchDown(0, {300, 300});
  ui.Frames();
  ui.input.TouchUp(0, {240, 300});  // 60 pixels = 120 canvas units
  ui.Frames();
  EXPECT_EQ(swipes, 1);
  ui.input.TouchDown(0, {300, 300});
  ui.Frames();
  // 200 pixels is 400 canvas units, far enough for a swipe, so only the cancel keeps the count at
  // 1.
  ui.input.TouchMove(0, {100, 300});
  ui.Frames();
  ui.input.TouchCancel(0);
  ui.Frames();
  EXPECT_EQ(swipes, 1);
}

TEST(Image, PreserveAspectNarrowsTheDrawRectangle) {
  UiScene ui;
  auto& image = ui.AddImage("photo", {0, 0}, {400, 400});
  image.sprite = std::make_shared<Texture>(200, 100);
  EXPECT_EQ(image.DrawRect(), (Rect{0, 0, 400, 400}));
  image.preserveAspect = true;
  // The 200 x 100 sprite can grow by min(400/200, 400/100) = 2 to 400 x 200. The 200 units of
  // height left over are split evenly, which puts y at 100.
  EXPECT_EQ(image.DrawRect(), (Rect{0, 100, 400, 200}));
  auto& raw = image.object().AddComponent<RawImage>();
  EXPECT_EQ(raw.uvRect, (Rect{0, 0, 1, 1}));
}
