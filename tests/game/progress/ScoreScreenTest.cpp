// The score screen over the real progress managers: what it shows for each
// kind of game, how it follows the play timer and the score, and when it
// offers to send the score.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/progress/GameProgress.h"
#include "game/progress/ScoreScreenController.h"
#include "platform/l10n/Localization.h"
#include "platform/l10n/Localizer.h"
#include "tests/game/progress/ProgressWorld.h"

namespace kelvorn::testing {
namespace {

using platform::l10n::Localization;

// Installs a small title table as the current localization for as long as the object lives, then
// puts the former one back. Each term lists its Polish text first and its English text second. The
// table must be declared before the previous pointer, whose initialiser already hands out the
// table's address.
struct ScopedTitles {
  Localization localization{{{"TITLE_NO_GAME", {"Twój wynik", "Your score"}},
                             {"TITLE_RUNNING", {"Gra trwa!", "Game in progress!"}},
                             {"TITLE_DONE", {"Gra ukończona!", "Game finished!"}}}};
  Localization* previous = Localization::SetCurrent(&localization);
  ~ScopedTitles() { Localization::SetCurrent(previous); }
};

// The progress world plus a score page, built inactive the way a scene
// builds its screens; Open() shows it.
struct ScoreScreen : ProgressWorld {
  ScopedTitles titles;  // outlives the runtime: the base's TearDown closes it first
  // These pointers own nothing: the objects belong to the runtime, so they are stale after
  // Shutdown until BootWithScreen fills them in again.
  engine::SceneObject* page = nullptr;
  ScoreScreenController* screen = nullptr;
  engine::ui::Text *title = nullptr, *total = nullptr, *time = nullptr, *collected = nullptr, *saved = nullptr;
  engine::SceneObject* popUp = nullptr;
  engine::ui::Button* send = nullptr;

  // Adds one line of text under the page. The authored text is what shows until the controller
  // writes its own, so a "-" left over after opening means that a figure was never filled in.
  engine::ui::Text& Row(engine::Runtime& r, const char* name, engine::SceneObject& parent, const char* authored) {
    auto& o = r.CreateObject(name, &parent);
    o.AddComponent<engine::ui::RectTransform>();
    auto& t = o.AddComponent<engine::ui::Text>();
    t.text = authored;
    return t;
  }

  // Boots the managers first, since the screen reads from them and listens to them, then builds
  // the page under a canvas and wires the controller's fields by hand.
  void BootWithScreen() {
    Boot();
    page = rt->Instantiate([&](engine::Runtime& r) {
      auto& canvas = r.CreateObject("Canvas");
      canvas.AddComponent<engine::ui::Canvas>();
      auto& p = r.CreateObject("ScoreScreen", &canvas);
      p.AddComponent<engine::ui::RectTransform>().Stretch();
      // Switched off before the controller is added, so nothing subscribes or fills the rows until
      // Open(). The listener counts taken before opening depend on this.
      p.SetActive(false);
      title = &Row(r, "Title", p, "");
      auto& localize = title->object().AddComponent<platform::l10n::Localizer>();
      localize.term = "TITLE_NO_GAME";
      total = &Row(r, "Score", p, "-");
      time = &Row(r, "Time", p, "-");
      collected = &Row(r, "Collected", p, "-");
      saved = &Row(r, "Rescued", p, "-");
      auto& sendObject = r.CreateObject("SendScoreButton", &p);
      sendObject.AddComponent<engine::ui::RectTransform>();
      send = &sendObject.AddComponent<engine::ui::Button>();
      send->targetGraphic = &sendObject.AddComponent<engine::ui::Image>();
      popUp = &r.CreateObject("SendScorePopUp", &p);
      popUp->AddComponent<engine::ui::RectTransform>();

      auto& s = p.AddComponent<ScoreScreenController>();
      // These fields take localization terms, not finished texts. There is none for the third
      // title: without a game the localizer simply keeps the term it was authored with.
      s.scoreTitleTextInProgress = "TITLE_RUNNING";
      s.scoreTitleTextFinished = "TITLE_DONE";
      s.scoreInfoLocalize = &localize;
      s.collectedAnimalsTXT = collected;
      s.savedAnimalsTXT = saved;
      s.timerTXT = time;
      s.totalScoreTXT = total;
      s.sendScorePopUp = popUp;
      s.sendScoreBTN = send;
      // The canvas is the root that is handed back, so the page itself is then looked up as its
      // child.
      return &canvas;
    })->FindChild("ScoreScreen");
    screen = page->GetComponent<ScoreScreenController>();
  }
  void Open() { page->SetActive(true); }
  void Leave() { page->SetActive(false); }

  // A game that ran for playedMs and ended now.
  void SeedFinishedGame(std::int64_t playedMs) {
    // Start is now minus playedMs and finish is now, so the played time is fixed by the two stamps
    // and no longer depends on the clock.
    SeedRunningGame(playedMs);
    (*disk)[std::string(PrefsKey::GAME_FINISH_TIMESTAMP)] = std::to_string(clock->NowMs());
  }
  // Looks at the button's own switch and not at its parents, so an inactive page does not affect
  // the answer. The panel has a switch of its own and is checked separately.
  bool SendOffered() const { return send->object().activeSelf(); }
};

// One stored mark as raw text: "Labyrinth", "Home", or empty for an animal taken on the 2D screen.
struct Mark {
  Animal animal;
  const char* value;
};

// One saved game and the texts it should lead to. The fields down to language are put in place
// before the boot; the rest is compared once the page is open.
struct ScoreScreenCase {
  const char* what;
  std::optional<std::int64_t> playedMs;  // none: no game yet
  bool finished;
  std::vector<Mark> marks;
  bool sent;
  const char* language;
  // what the player sees
  const char* title;
  const char* score;
  // The end animal is left out of this count: the five marks of FinishedGame() read as "4 / 26".
  const char* collected;
  // Counts only animals that are to be rescued, so the start whale and Seagull leave it unchanged.
  const char* saved;
  const char* time;
  bool sendOffered;  // the button and the panel, at once
};

constexpr std::int64_t kSecond = 1000;

// Three maze animals on the way: two to rescue (Seal, Crab), one not (Seagull).
std::vector<Mark> FinishedGame(const char* crab = "Labyrinth", const char* end = "Labyrinth",
                               const char* others = "Labyrinth") {
  // The crab and end parameters change one mark at a time, so a row can show which of them
  // withdraws the send button.
  return {{Animal::BlueWhale, others},
          {Animal::Seal, others},
          {Animal::Seagull, others},
          {Animal::Crab, crab},
          {Animal::BlueWhaleWithMom, end}};
}

// Scores can be worked out by hand: 3 min 20 s with three animals is 150 - 3 + 30 = 177, and 20
// minutes with four counted animals is 150 - 20 + 40 = 170. Sending is offered only when the game
// is finished, the end mark says "Labyrinth", no mark says "Home" and nothing was sent yet. An
// empty mark is accepted for an ordinary animal but not for the end one.
const ScoreScreenCase kCases[] = {
    {"no game yet: the authored title and nothing counted", std::nullopt, false, {}, false, "English",
     "Your score", "0", "0 / 26", "0 / 15", "0 min. and 0 sec.", false},
    {"running: 3 min 20 s, three animals", 3 * kMinute + 20 * kSecond, false,
     {{Animal::BlueWhale, "Labyrinth"}, {Animal::Seal, "Labyrinth"}, {Animal::Seagull, "Labyrinth"}}, false,
     "English", "Game in progress!", "177", "3 / 26", "1 / 15", "3 min. and 20 sec.", false},
    {"finished in the maze, every mark from the maze, not sent", 20 * kMinute, true, FinishedGame(), false,
     "English", "Game finished!", "170", "4 / 26", "2 / 15", "20 min. and 0 sec.", true},
    {"finished in the maze, one animal taken at home", 20 * kMinute, true, FinishedGame("Home"), false,
     "English", "Game finished!", "170", "4 / 26", "2 / 15", "20 min. and 0 sec.", false},
    // an empty mark (taken on the 2D screen) is not a home mark
    {"finished in the maze, one animal taken on the 2D screen", 20 * kMinute, true, FinishedGame(""), false,
     "English", "Game finished!", "170", "4 / 26", "2 / 15", "20 min. and 0 sec.", true},
    {"finished at home", 20 * kMinute, true, FinishedGame("Home", "Home", "Home"), false, "English",
     "Game finished!", "170", "4 / 26", "2 / 15", "20 min. and 0 sec.", false},
    {"the end code taken on the 2D screen", 20 * kMinute, true, FinishedGame("Labyrinth", ""), false, "English",
     "Game finished!", "170", "4 / 26", "2 / 15", "20 min. and 0 sec.", false},
    {"score already sent for this game", 20 * kMinute, true, FinishedGame(), true, "English", "Game finished!",
     "170", "4 / 26", "2 / 15", "20 min. and 0 sec.", false},
    {"75 min 5 s in English", 75 * kMinute + 5 * kSecond, false, {{Animal::BlueWhale, "Labyrinth"}}, false,
     "English", "Game in progress!", "85", "1 / 26", "0 / 15", "75 min. and 5 sec.", false},
    {"75 min 5 s in Polish", 75 * kMinute + 5 * kSecond, false, {{Animal::BlueWhale, "Labyrinth"}}, false,
     "Polish", "Gra trwa!", "85", "1 / 26", "0 / 15", "75 min. i 5 sek.", false},
    // the title waits for the start animal
    {"an end mark without a start mark", std::nullopt, false, {{Animal::BlueWhaleWithMom, "Home"}}, false,
     "English", "Your score", "0", "0 / 26", "0 / 15", "0 min. and 0 sec.", false},
};

TEST_F(ScoreScreen, ShowsTheStateOfTheGame) {
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    // Closing comes before clearing, so anything the old runtime writes on its way out is cleared
    // as well. On the first pass there is no runtime and this does nothing.
    Shutdown();
    disk->clear();
    if (row.playedMs) {
      if (row.finished) SeedFinishedGame(*row.playedMs);
      else SeedRunningGame(*row.playedMs);
    }
    // Marks and the sent flag are written straight to the disk, bypassing the store, so they have
    // to be there before the boot.
    for (const Mark& m : row.marks) SeedMark(m.animal, m.value);
    if (row.sent) (*disk)[std::string(PrefsKey::SENT_SCORE_KEY)] = std::string();
    titles.localization.SetLanguage(row.language);
    BootWithScreen();

    Open();
    EXPECT_EQ(title->text, row.title);
    EXPECT_EQ(total->text, row.score);
    EXPECT_EQ(collected->text, row.collected);
    EXPECT_EQ(saved->text, row.saved);
    EXPECT_EQ(time->text, row.time);
    EXPECT_EQ(SendOffered(), row.sendOffered);
    EXPECT_EQ(popUp->activeSelf(), row.sendOffered);
  }
}

// Hand-edited timestamps: the timer still refuses them to whoever asks, and
// the score screen shows no game, without a send button, instead of blanks.
TEST_F(ScoreScreen, AnUnreadableTimestampShowsAsNoGame) {
  // Each case spoils one stamp of a game that is otherwise complete. A stamp must be a string
  // holding nothing but a number that fits 64 bits: 9223372036854775808 is one too many, and 12
  // kept as an integer entry is refused for its type.
  const std::string start(PrefsKey::GAME_START_TIMESTAMP), finish(PrefsKey::GAME_FINISH_TIMESTAMP);
  const std::string now = std::to_string(kNoon);
  struct Case {
    const char* what;
    std::string key;
    engine::PrefValue value;
  } cases[] = {
      {"letters", start, std::string("abc")},
      {"a leading space", start, std::string(" 12")},
      {"a plus sign", start, std::string("+12")},
      {"digits then letters", start, std::string("12abc")},
      {"empty", start, std::string()},
      {"over 2^63", start, std::string("9223372036854775808")},
      {"stored as an integer", start, std::int32_t{12}},
      {"a bad finish after a good start", finish, std::string("soon")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Shutdown();
    disk->clear();
    // Starting from a game that qualifies for sending means a missing button can only be due to
    // the stamp spoiled below.
    SeedFinishedGame(20 * kMinute);  // a finished maze game: the button would be offered
    for (const Mark& m : FinishedGame()) SeedMark(m.animal, m.value);
    (*disk)[c.key] = c.value;
    BootWithScreen();
    EXPECT_THROW(timer().GetCurrentPlayTimeInMs(), std::invalid_argument) << "the format error is kept";

    // Capturing starts after the direct call above, so the log holds only what opening the page
    // wrote.
    engine::LogCapture log;
    Open();
    EXPECT_EQ(total->text, "0");
    EXPECT_EQ(time->text, "0 min. and 0 sec.");
    EXPECT_EQ(collected->text, "4 / 26") << "the marks still count";
    EXPECT_FALSE(SendOffered());
    EXPECT_FALSE(popUp->activeSelf());
    // One readable warning is wanted and no error entry: the screen handles the exception itself
    // instead of letting it escape.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "shown as no game"));
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
  }
}

// The start mark makes the score 150 + 10 = 160. Going from 58 to 59 seconds changes only the
// time; at 60 seconds the first whole minute is complete and the score drops to 159 in the same
// tick.
TEST_F(ScoreScreen, WhileOpenTheTimeFollowsTheTicksAndTheScoreTheMinutes) {
  SeedRunningGame(58 * kSecond);
  SeedMark(Animal::BlueWhale);
  BootWithScreen();
  Open();
  EXPECT_EQ(time->text, "0 min. and 58 sec.");
  EXPECT_EQ(total->text, "160");

  clock->AdvanceMs(kSecond);
  ASSERT_TRUE(NextTick());
  EXPECT_EQ(time->text, "0 min. and 59 sec.");
  EXPECT_EQ(total->text, "160");

  clock->AdvanceMs(kSecond);
  ASSERT_TRUE(NextTick());
  EXPECT_EQ(time->text, "1 min. and 0 sec.");
  EXPECT_EQ(total->text, "159") << "the minute cost a point";

  // A language switch shows at the next tick.
  titles.localization.SetLanguage("Polish");
  // The title needs no tick, since its localizer follows the switch directly. The time line is put
  // together anew on each tick and stays in the old language until then.
  EXPECT_EQ(title->text, "Gra trwa!");
  clock->AdvanceMs(kSecond);
  ASSERT_TRUE(NextTick());
  EXPECT_EQ(time->text, "1 min. i 1 sek.");
}

TEST_F(ScoreScreen, TheSendButtonOpensThePanel) {
  SeedFinishedGame(20 * kMinute);
  for (const Mark& m : FinishedGame()) SeedMark(m.animal, m.value);
  BootWithScreen();
  Open();
  ASSERT_TRUE(SendOffered());
  // The panel already opens along with the page, so it has to be closed first for the click to
  // prove anything.
  popUp->SetActive(false);  // the player closed it
  ASSERT_TRUE(send->Click());
  EXPECT_TRUE(popUp->activeSelf());
}

TEST_F(ScoreScreen, LeavingStopsListeningAndComingBackCountsAfresh) {
  SeedRunningGame(10 * kSecond);
  SeedMark(Animal::BlueWhale);
  BootWithScreen();
  // Taken while the page is built but closed. Other listeners exist too, so leaving is checked by
  // coming back to these numbers, not to zero.
  const auto ticksBefore = timer().TimerTick.ListenerCount();
  const auto scoresBefore = score().ScoreChanged.ListenerCount();
  Open();
  Leave();
  EXPECT_EQ(timer().TimerTick.ListenerCount(), ticksBefore);
  EXPECT_EQ(score().ScoreChanged.ListenerCount(), scoresBefore);
  EXPECT_FALSE(send->onClick.HasListeners());

  clock->AdvanceMs(kMinute);
  // The timer goes on ticking without the page; the tick must arrive for the unchanged text below
  // to mean something.
  ASSERT_TRUE(NextTick());
  EXPECT_EQ(time->text, "0 min. and 10 sec.") << "no updates while away";

  // Marks taken while away, and the game finished in the maze.
  GameProgress::MarkCollected(prefs(), Animal::Seal, QrCodeLocation::Labyrinth);
  GameProgress::MarkCollected(prefs(), Animal::BlueWhaleWithMom, QrCodeLocation::Labyrinth);
  // The recount comes while the page is closed and so reaches no one there; opening has to read
  // the current figures for itself.
  score().UpdateScore();
  timer().StopTimer();
  Open();
  EXPECT_EQ(title->text, "Game finished!");
  EXPECT_EQ(collected->text, "2 / 26");
  EXPECT_EQ(saved->text, "1 / 15");
  EXPECT_EQ(time->text, "1 min. and 10 sec.");
  // One whole minute out of 70 seconds is charged, and BlueWhale and Seal bring 10 each: 150 - 1 +
  // 20 = 169.
  EXPECT_EQ(total->text, std::to_string(150 - 1 + 20));
  EXPECT_TRUE(SendOffered());
  // A second opening must not add a second click handler beside the first.
  EXPECT_EQ(send->onClick.ListenerCount(), 1u);
}

}  // namespace
}  // namespace kelvorn::testing
