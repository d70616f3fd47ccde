// The guide whale the scan and encounter screens build, with its authored
// animation: hidden means nothing of it is on screen, drawn or tappable; a
// whale that is in stays where it is whatever the next chat is.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "content/l10n/Terms.h"
#include "content/scenes/GuideBubble.h"
#include "content/scenes/UiKit.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/encounter/WhaleBubbleController.h"
#include "platform/l10n/Localization.h"

using namespace kelvorn;
using engine::Rect;
using engine::Runtime;
using engine::SceneObject;

namespace {

// Builds a guide bubble on a bare page, drives it with chat calls and taps, and judges it by the
// whale's rectangle and by the pixels it adds to the frame. The fixture prepares language, screen
// size and page before each test, and the tests then alternate calls on the controller with
// simulated time, since the slides and timed closes only progress while the runtime runs. The
// frame length of 1/64 s is exact in binary, so adding it up gathers no rounding error.
constexpr double kFrame = 1.0 / 64;

// Makes English the current localization for the fixture's lifetime. Members initialize in order,
// so the new localization exists before SetCurrent() receives it; the destructor body puts the
// previous one back before the member is freed.
struct ScopedLanguage {
  std::unique_ptr<platform::l10n::Localization> localization = content::MakeLocalization("English");
  platform::l10n::Localization* previous = platform::l10n::Localization::SetCurrent(localization.get());
  ~ScopedLanguage() { platform::l10n::Localization::SetCurrent(previous); }
};

bool Overlap(const Rect& a, const Rect& b) {
  // The comparisons are strict, so rectangles that merely touch do not overlap: a whale whose
  // right edge is exactly at x 0 counts as off screen.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

struct Bubble : ::testing::TestWithParam<engine::Vec2> {
  ScopedLanguage language;  // outlives the runtime
  Runtime rt;
  WhaleBubbleController* bubble = nullptr;
  SceneObject* whale = nullptr;
  SceneObject* balloon = nullptr;
  Rect screen{};

  void SetUp() override {
    engine::Resources::SetAssetRoot({});
    const engine::Vec2 size = GetParam();
    // The size is set before the canvas is built, so the layout is made for the tested screen from
    // the start.
    engine::Input::Of(rt).SetScreenSize(int(size.x), int(size.y));
    screen = {0, 0, size.x, size.y};
    // A page of a screen with a picture behind the bubble, as the scenes have.
    auto& canvas = content::MakeCanvas(rt, "Canvas");
    auto& page = content::Fill(rt, "Page", canvas);
    content::AddImage(page, content::Palette::Sea);
    bubble = &content::MakeGuideBubble(rt, page);
    whale = bubble->object().FindChild("Whale");
    balloon = bubble->object().FindChild("Balloon");
    // A fatal failure in SetUp() makes gtest skip the test body, so the tests use both pointers
    // without checking them again.
    ASSERT_NE(whale, nullptr);
    ASSERT_NE(balloon, nullptr);
    rt.RunFor(0.1, kFrame);
  }
  void TearDown() override { engine::Resources::ClearCache(); }

  Rect WhaleRect() const { return whale->GetComponent<engine::ui::RectTransform>()->WorldRect(); }

  // Pixels where the frame differs from the same frame without the bubble.
  int DrawnPixels() {
    engine::Texture with(int(screen.width), int(screen.height)), without(int(screen.width), int(screen.height));
    engine::Renderer::Render(rt, with);
    // No step runs between the two renders, so time-driven animation cannot account for a
    // difference. The bubble is always switched on again, so call this only while it is active.
    bubble->object().SetActive(false);
    engine::Renderer::Render(rt, without);
    bubble->object().SetActive(true);
    int n = 0;
    // Every second column and row is sampled, a quarter of the pixels: 540 x 960 samples on the
    // 1080 x 1920 screen. The expected counts refer to these samples.
    for (int y = 0; y < with.height(); y += 2)
      for (int x = 0; x < with.width(); x += 2) {
        auto a = with.GetPixel(x, y), b = without.GetPixel(x, y);
        if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.02f) ++n;
      }
    return n;
  }
};

TEST_P(Bubble, HiddenWhaleIsOffScreenDrawsNothingAndCannotBeTapped) {
  // Where the whale stands when it is in.
  bubble->ShowBubbleAndChat("SCAN_AIM_HINT", 0);
  rt.RunFor(1, kFrame);
  const Rect in = WhaleRect();
  EXPECT_TRUE(Overlap(in, screen));
  EXPECT_GT(DrawnPixels(), 1000) << "a shown whale and balloon are drawn";

  struct Moment {
    const char* what;
    void (*before)(Bubble&);
  };
  // The entries run in order on the same bubble, so the second one closes the chat of a whale that
  // the first has already removed, which must not bring it back.
  const Moment moments[] = {
      {"removed with its chat open", [](Bubble& b) { b.bubble->HideBubbleImmediate(); }},
      {"and after that chat's own close ran", [](Bubble& b) { b.bubble->HideChat(); }},
  };
  for (const auto& m : moments) {
    SCOPED_TRACE(m.what);
    m.before(*this);
    rt.RunFor(0.5, kFrame);
    const Rect hidden = WhaleRect();
    EXPECT_FALSE(Overlap(hidden, screen)) << "whale at x " << hidden.x << ".." << hidden.x + hidden.width;
    EXPECT_EQ(DrawnPixels(), 0);
  }

  // A finger where the whale stood, and along the bottom-left corner.
  ASSERT_FALSE(bubble->isChatShowing());
  // The points derive from the rectangle measured while the whale was in, because by now it stands
  // elsewhere. On the 1080 x 1920 screen the last point is (108, 96).
  for (engine::Vec2 p : {engine::Vec2{in.x + in.width / 2, in.y + in.height / 2}, engine::Vec2{2, in.y + 10},
                         engine::Vec2{screen.width * 0.1f, screen.height * 0.05f}}) {
    engine::Input::Of(rt).Tap(p);
    rt.RunFor(0.2, kFrame);
  }
  EXPECT_FALSE(bubble->isChatShowing()) << "a tap opened the balloon of a hidden whale";
  EXPECT_EQ(DrawnPixels(), 0);
}

TEST_P(Bubble, BeforeItsFirstChatTheWhaleIsOffScreen) {
  EXPECT_FALSE(Overlap(WhaleRect(), screen));
  EXPECT_EQ(DrawnPixels(), 0);
}

TEST_P(Bubble, AShownWhaleStaysPutThroughFurtherChats) {
  // The chat lasts 4.4 s: it is still open after the 1 s slide below and closes about 3.4 s into
  // the first step's 4 s. A length of 0, as used further down, keeps a chat open until it is
  // closed.
  bubble->ShowBubbleAndChat("SCAN_AIM_HINT", 4.4f);
  rt.RunFor(1, kFrame);
  const Rect in = WhaleRect();
  const auto* text = balloon->FindChild("ChatText")->GetComponent<engine::ui::Text>();

  struct Step {
    const char* what;
    void (*call)(WhaleBubbleController&);
    bool balloonOpenAfter;
  };
  // Each step starts from the state the one before it left, so the order matters: the fifth needs
  // the chat opened by the fourth.
  const Step steps[] = {
      {"its chat closes by itself", [](WhaleBubbleController&) {}, false},
      {"a second ShowBubbleAndChat", [](WhaleBubbleController& b) { b.ShowBubbleAndChat("ALREADY_COLLECTED", 0); },
       true},
      {"the chat closed at once", [](WhaleBubbleController& b) { b.HideChatImmediate(); }, false},
      {"a ShowChat", [](WhaleBubbleController& b) { b.ShowChat("WOW", 0); }, true},
      {"a ShowBubbleAndChat while that chat is open", [](WhaleBubbleController& b) { b.ShowBubbleAndChat("GREAT", 0); },
       true},
      {"the chat closed", [](WhaleBubbleController& b) { b.HideChat(); }, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.call(*bubble);
    // 4 s are 256 frames, and the position is compared exactly after each one, so a whale that
    // leaves and returns within a step is caught too.
    for (double t = 0; t < 4; t += kFrame) {
      rt.Step(kFrame);
      const Rect now = WhaleRect();
      ASSERT_EQ(now.x, in.x) << "the whale moved at " << t << " s";
      ASSERT_EQ(now.y, in.y) << "the whale moved at " << t << " s";
    }
    EXPECT_EQ(balloon->activeInHierarchy(), s.balloonOpenAfter);
  }
  // The last text shown is the one a ShowBubbleAndChat let through.
  EXPECT_EQ(text->text, language.localization->GetText("WOW"));
}

TEST_P(Bubble, AfterItLeftTheWhaleSlidesInAgain) {
  bubble->ShowBubbleAndChat("SCAN_AIM_HINT", 0);
  rt.RunFor(1, kFrame);
  const Rect in = WhaleRect();
  bubble->HideBubbleImmediate();
  rt.Step(kFrame);
  bubble->HideChat();  // the chat's own close, as it comes after the whale left
  rt.RunFor(0.2, kFrame);
  bubble->ShowBubbleAndChat("WOW", 0);
  // A single frame catches the whale near the start of its slide; after the further second below
  // it must stand exactly where it stood the first time.
  rt.Step(kFrame);
  EXPECT_LT(WhaleRect().x, in.x) << "starts from off screen";
  rt.RunFor(1, kFrame);
  EXPECT_EQ(WhaleRect().x, in.x);
  EXPECT_TRUE(balloon->activeInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(PhoneAndWindow, Bubble, ::testing::Values(engine::Vec2{1080, 1920}, engine::Vec2{540, 960}),
                         [](const ::testing::TestParamInfo<engine::Vec2>& info) {
                           // gtest allows only letters, digits and underscores in these names,
                           // hence a plain "1080x1920".
                           return std::to_string(int(info.param.x)) + "x" + std::to_string(int(info.param.y));
                         });

}  // namespace
