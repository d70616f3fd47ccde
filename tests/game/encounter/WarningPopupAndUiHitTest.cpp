// The warning popup's two buttons and the UI hit test that keeps a tap on
// the interface from being taken for a placement tap.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/encounter/Vector2Extension.h"
#include "game/encounter/WarningPopupController.h"

using namespace kelvorn;
using engine::Runtime;
using engine::SceneObject;
using engine::Vec2;

namespace {

// A plain struct, not a gtest fixture, so that a table test can build a new one for each row.
struct Popup {
  Runtime rt;
  SceneObject* panel = nullptr;
  WarningPopupController* warning = nullptr;
  engine::ui::Button* ok = nullptr;
  engine::ui::Button* close = nullptr;
  std::vector<std::string> raised;  // what was raised, and whether the panel was still shown then

  engine::ui::Button& MakeButton(const char* name, SceneObject& parent) {
    auto& o = rt.CreateObject(name, &parent);
    o.AddComponent<engine::ui::RectTransform>();
    auto& image = o.AddComponent<engine::ui::Image>();
    auto& b = o.AddComponent<engine::ui::Button>();
    b.targetGraphic = &image;
    return b;
  }

  // The holder is inactive while the controller is added and its fields are filled, so it first
  // becomes active with the panel and both buttons in place.
  Popup() {
    auto& canvas = rt.CreateObject("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    auto& holder = rt.CreateObject("WarningPopup", &canvas);
    holder.SetActive(false);  // authored first, woken after, as a scene builder does
    panel = &rt.CreateObject("Panel", &holder);
    panel->AddComponent<engine::ui::RectTransform>();
    ok = &MakeButton("Ok", *panel);
    close = &MakeButton("Close", *panel);
    // The panel is a child of the object that carries the controller. Hiding it leaves the
    // controller active, and starting it hidden makes Show's effect visible.
    panel->SetActive(false);
    warning = &holder.AddComponent<WarningPopupController>();
    warning->popup = panel;
    warning->okBtn = ok;
    warning->closeBtn = close;
    // The listeners capture this, so a Popup must stay where it was built and not be copied or
    // moved. Reading the panel's state inside the callback records the order of raising and
    // hiding.
    warning->OnAccept.AddListener([this] { raised.push_back(panel->activeSelf() ? "accept, shown" : "accept, hidden"); });
    warning->OnDecline.AddListener([this] { raised.push_back(panel->activeSelf() ? "decline, shown" : "decline, hidden"); });
    holder.SetActive(true);
    rt.Step(1.0 / 60);
  }
};

TEST(WarningPopup, EachButtonRaisesItsEventWhileShownThenHides) {
  struct Case {
    const char* name;
    bool pressOk;
    const char* raised;
  } cases[] = {
      {"ok accepts", true, "accept, shown"},
      {"close declines; nobody needs to handle it", false, "decline, shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so events and panel state do not carry over.
    Popup p;
    p.warning->Show();
    ASSERT_TRUE(p.panel->activeSelf());
    EXPECT_TRUE((c.pressOk ? p.ok : p.close)->Click());
    // Comparing the whole list also proves that the other button's event was not raised and that
    // this one came once.
    EXPECT_EQ(p.raised, std::vector<std::string>{c.raised});
    EXPECT_FALSE(p.panel->activeSelf()) << "hidden after the event";
  }
}

// Disabling must detach the controller from the buttons and enabling must attach it again.
TEST(WarningPopup, AnInactiveControllerDoesNotListen) {
  Popup p;
  p.warning->Show();
  p.warning->SetEnabled(false);
  p.ok->Click();
  EXPECT_TRUE(p.raised.empty());
  EXPECT_TRUE(p.panel->activeSelf()) << "nothing hid it";
  p.warning->SetEnabled(true);
  p.ok->Click();
  // A listener left over from before, or added twice, would put a second entry in the list.
  EXPECT_EQ(p.raised, std::vector<std::string>{"accept, shown"}) << "listening again, once";
}

TEST(UiHitTest, APointIsOverTheUiOnlyWhereADrawnElementTakesRayCasts) {
  Runtime rt;
  auto& canvas = rt.CreateObject("Canvas");
  canvas.AddComponent<engine::ui::Canvas>();
  // Anchors and pivot at zero make pos the lower left corner. The button therefore covers x 10 to
  // 110 and y 10 to 60, and (50, 30) is inside it.
  auto add = [&](const char* name, engine::Vec2 pos, engine::Vec2 size, float alpha, bool target) {
    auto& o = rt.CreateObject(name, &canvas);
    auto& r = o.AddComponent<engine::ui::RectTransform>();
    r.anchorMin = r.anchorMax = {0, 0};
    r.pivot = {0, 0};
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    auto& image = o.AddComponent<engine::ui::Image>();
    image.color.a = alpha;
    image.raycastTarget = target;
    return &o;
  };
  add("Button", {10, 10}, {100, 50}, 1, true);
  // Alpha 0 with raycastTarget on: being invisible does not let touches through, only the flag
  // decides.
  add("ClearPanel", {200, 10}, {100, 50}, 0, true);
  add("Decoration", {400, 10}, {100, 50}, 1, false);
  SceneObject* hidden = add("HiddenButton", {600, 10}, {100, 50}, 1, true);
  hidden->SetActive(false);
  rt.Step(1.0 / 60);

  // The x values 50, 250, 450 and 650 each fall into one of the four 100-wide elements. The last
  // point shares its x with the button but lies above it, at y 300 against a top edge of 60.
  struct Case {
    const char* what;
    Vec2 pos;
    bool over;
  } cases[] = {
      {"over a button", {50, 30}, true},
      {"over a transparent panel that still takes ray casts", {250, 30}, true},
      {"over a picture that lets touches through", {450, 30}, false},
      {"over an inactive button", {650, 30}, false},
      {"over nothing", {50, 300}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Vector2Extension::IsPointerOverUIObject(c.pos), c.over) << c.what;
}

}  // namespace
