// The small score-and-time panel: its texts follow the managers, and its
// button slides it in and out along x.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/progress/Timer.h"
#include "tests/game/progress/ProgressWorld.h"

namespace kelvorn::testing {
namespace {

constexpr std::int64_t kSecond = 1000;
constexpr float kRestingX = 706.3f;  // authored: mostly off the right edge
constexpr float kRestingY = -330;

// The progress world plus a page holding the widget, both centred so that
// the widget's local x is its anchored x.
struct TimerWidget : ProgressWorld {
  // These pointers are null until BootWithWidget has run. They point at objects owned by the
  // runtime, so they must not be used after it is gone.
  engine::SceneObject* page = nullptr;
  engine::SceneObject* widget = nullptr;
  engine::ui::RectTransform* rect = nullptr;
  engine::ui::Text *scoreText = nullptr, *timeText = nullptr;
  engine::ui::Button* toggle = nullptr;

  // Call this after any seeding: the tests put the saved game in place first, so that the widget's
  // first texts already come from it.
  void BootWithWidget() {
    Boot();
    page = rt->Instantiate([&](engine::Runtime& r) {
      auto& canvas = r.CreateObject("Canvas");
      canvas.AddComponent<engine::ui::Canvas>();
      auto& p = r.CreateObject("Page", &canvas);
      p.AddComponent<engine::ui::RectTransform>().Stretch();
      auto& w = r.CreateObject("TimerWidget", &p);
      w.AddComponent<engine::ui::RectTransform>().Place({0.5f, 0.5f}, {kRestingX, kRestingY}, {420, 190});
      auto& tab = r.CreateObject("TimerToggle", &w);
      tab.AddComponent<engine::ui::RectTransform>();
      auto& button = tab.AddComponent<engine::ui::Button>();
      button.targetGraphic = &tab.AddComponent<engine::ui::Image>();
      auto& s = r.CreateObject("TimerScore", &w);
      s.AddComponent<engine::ui::RectTransform>();
      auto& st = s.AddComponent<engine::ui::Text>();
      // The dash is a text no test expects, so a later "0" or "00:00:00" proves that the widget
      // wrote it.
      st.text = "-";
      auto& t = r.CreateObject("TimerTime", &w);
      t.AddComponent<engine::ui::RectTransform>();
      auto& tt = t.AddComponent<engine::ui::Text>();
      tt.text = "-";
      auto& timerWidget = w.AddComponent<Timer>();
      timerWidget.totalScoreTXT = &st;
      timerWidget.timerTXT = &tt;
      timerWidget.timerToggleBtn = &button;
      // Instantiate hands back the object returned here, which is the canvas, so the page is then
      // looked up as its child.
      return &canvas;
    })->FindChild("Page");
    widget = page->FindChild("TimerWidget");
    rect = widget->GetComponent<engine::ui::RectTransform>();
    scoreText = widget->FindChild("TimerScore")->GetComponent<engine::ui::Text>();
    timeText = widget->FindChild("TimerTime")->GetComponent<engine::ui::Text>();
    toggle = widget->FindChild("TimerToggle")->GetComponent<engine::ui::Button>();
    // One frame runs before a test looks at the texts or taps the button.
    rt->Step(1.0 / 60);
  }
  float X() const { return widget->localPosition().x; }
};

TEST_F(TimerWidget, TwoTapsSlideItInAndBackOut) {
  BootWithWidget();
  ASSERT_FLOAT_EQ(X(), kRestingX);
  const float y = widget->localPosition().y;

  struct Slide {
    float to;
  };
  // The third slide repeats the first target, which shows that the button alternates between two
  // places and does not just move once each way.
  for (Slide slide : {Slide{540.2f}, Slide{706.3f}, Slide{540.2f}}) {
    SCOPED_TRACE(slide.to);
    const float from = X();
    ASSERT_TRUE(toggle->Click());
    // Half of the 0.2 s slide has run here. The further 0.15 s below brings the total to 0.25 s,
    // safely past its end.
    rt->RunFor(0.1);
    EXPECT_GT(std::abs(X() - from), 1) << "moving";
    EXPECT_GT(std::abs(X() - slide.to), 1) << "not there yet: it slides over 0.2 s";
    rt->RunFor(0.15);
    EXPECT_NEAR(X(), slide.to, 1e-3);
    // The transform and the layout rectangle are checked separately, since a slide that moved just
    // one of them would be undone or ignored by the other.
    EXPECT_NEAR(rect->anchoredPosition.x, slide.to, 1e-3) << "the layout follows";
    EXPECT_FLOAT_EQ(widget->localPosition().y, y);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, kRestingY);
    // No tween may be left over, or it would still pull on x when the next tap starts a slide from
    // this position.
    EXPECT_EQ(engine::tween::RunningTweens(*rt), 0);
  }
}

TEST_F(TimerWidget, ShowsTheScoreAndThePlayTimeAndFollowsThem) {
  // The seeded time is 61 min 58 s, two seconds short of a new minute. The score is 150 less 61
  // whole minutes plus 10 with the seeded mark, which makes 99.
  SeedRunningGame(kMinute * 61 + 58 * kSecond);
  SeedMark(Animal::BlueWhale);
  BootWithWidget();
  EXPECT_EQ(scoreText->text, std::to_string(150 - 61 + 10));
  EXPECT_EQ(timeText->text, "01:01:58");

  clock->AdvanceMs(kSecond);
  ASSERT_TRUE(NextTick());
  EXPECT_EQ(timeText->text, "01:01:59");
  EXPECT_EQ(scoreText->text, "99");

  // This second completes minute 62, so the score drops to 150 - 62 + 10 = 98, while the previous
  // second changed the time text alone.
  clock->AdvanceMs(kSecond);
  ASSERT_TRUE(NextTick());
  EXPECT_EQ(timeText->text, "01:02:00");
  EXPECT_EQ(scoreText->text, "98") << "the minute changed";
}

TEST_F(TimerWidget, WithoutAGameItShowsZero) {
  BootWithWidget();
  EXPECT_EQ(scoreText->text, "0");
  EXPECT_EQ(timeText->text, "00:00:00");
}

TEST_F(TimerWidget, InactiveItListensToNothingAndCatchesUpWhenShownAgain) {
  SeedRunningGame(10 * kSecond);
  BootWithWidget();
  // Listeners are counted relative to this moment, because other objects in the world may be
  // listening to the same events.
  const auto ticks = timer().TimerTick.ListenerCount();
  const auto scoreListeners = score().ScoreChanged.ListenerCount();
  page->SetActive(false);
  EXPECT_EQ(timer().TimerTick.ListenerCount(), ticks - 1);
  EXPECT_EQ(score().ScoreChanged.ListenerCount(), scoreListeners - 1);
  EXPECT_FALSE(toggle->onClick.HasListeners());

  clock->AdvanceMs(5 * kSecond);
  ASSERT_TRUE(NextTick());
  // The game time has moved on to 15 s, but the hidden panel keeps its old text because it no
  // longer hears the tick.
  EXPECT_EQ(timeText->text, "00:00:10");

  page->SetActive(true);
  // No frame runs between activation and this check, so the panel must refresh while it is being
  // enabled and not wait for the next tick.
  EXPECT_EQ(timeText->text, "00:00:15");
  // A second listener left from the first activation would toggle twice on one tap.
  EXPECT_EQ(toggle->onClick.ListenerCount(), 1u);
}

}  // namespace
}  // namespace kelvorn::testing
