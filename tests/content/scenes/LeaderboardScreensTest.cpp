// The send-score panel and the ranking on the real scenes, in both
// languages: what a player reads at each moment of sending, the ranking's
// rows, and the way back. Each moment is also written as a screenshot
// (screenshots/leaderboard/ beside the test program) for people to look at.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "content/Game.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFinds.h"
#include "game/leaderboard/RankingController.h"
#include "game/progress/PrefsKey.h"
#include "game/progress/ScoreScreenController.h"
#include "game/screens/ScreenManager.h"
#include "platform/os/Network.h"
#include "platform/os/WallClock.h"
#include "tests/support/ScriptedBackend.h"

namespace kelvorn::testing {
namespace {

// Plays whole game sessions against a scripted store, a fake network and a fixed clock, and checks
// the texts, buttons and screens that result. A test may fill the store first; it then calls
// OpenScoreScreen(), which creates the game that the other helpers work on. Tap() and Type()
// advance simulated time themselves, while an answer from the store comes from a worker and needs
// Settle(). The constant is the clock's time in milliseconds and decides which year the ranking
// treats as the current one.
constexpr std::int64_t kJuly2026 = 1'783'000'000'000;

// The expected wording is spelled out here and not looked up in the game's localization, so a
// changed or missing translation fails the tests.
struct Texts {
  const char* send;
  const char* sent;
  const char* notSent;
  const char* noNetwork;
  const char* error;
  const char* rankingHint;
  const char* sending;
};

const Texts kEnglish{"Send your score to the ranking!", "Score sent! Have a look at the ranking.",
                     "The score could not be sent. Try again.", "No internet. Connect and try again.",
                     "That is not a valid e-mail address.", "This year's best scores", "Sending your score…"};
const Texts kPolish{"Wyślij swój wynik do rankingu!", "Wynik wysłany! Zajrzyj do rankingu.",
                    "Nie udało się wysłać wyniku. Spróbuj jeszcze raz.", "Brak internetu. Połącz się i spróbuj jeszcze raz.",
                    "To nie jest poprawny adres e-mail.", "Najlepsze wyniki tego roku", "Wysyłam wynik…"};

struct Leaderboard : ::testing::TestWithParam<const char*> {
  // Declared first because members initialize in order and the store's path is built from it.
  // mkdtemp() writes the final name into its argument, which therefore has to be a writable array.
  std::filesystem::path dir = [] {
    char pattern[] = "/tmp/kelvorn-lbs-XXXXXX";
    return std::filesystem::path(mkdtemp(pattern));
  }();
  std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>(dir / "leaderboard.sqlite");
  platform::clouddb::ScopedCloudDb scopedDb{std::make_shared<platform::clouddb::CloudDb>(backend)};
  std::shared_ptr<platform::os::FakeNetwork> network = std::make_shared<platform::os::FakeNetwork>();
  platform::os::ScopedNetwork scopedNetwork{network};
  platform::os::ScopedClock clock{std::make_shared<platform::os::FakeWallClock>(kJuly2026)};
  std::unique_ptr<content::GameSession> game;
  const Texts& texts = std::string(GetParam()) == "Polish" ? kPolish : kEnglish;

  // A test that stops early between Hold() and Release() leaves the store held, so it is released
  // before the game goes. The game is destroyed here, while the scoped database, network and clock
  // are still installed, and the directory is removed after it.
  ~Leaderboard() override {
    backend->Release();
    game.reset();
    std::filesystem::remove_all(dir);
  }

  // Valid only after OpenScoreScreen(); until then there is no game to dereference.
  engine::Runtime& rt() { return game->runtime(); }

  // A finished maze game, and the score screen it leads to.
  void OpenScoreScreen() {
    // The game is created here and not with the fixture, so that a test can put documents into the
    // store beforehand.
    game = std::make_unique<content::GameSession>(content::GameSession::Options{.language = GetParam()});
    auto& prefs = rt().prefs();
    // The game started 12 minutes, or 720,000 ms, before it finished, and it finished at the fixed
    // clock's present time.
    prefs.SetString(PrefsKey::GAME_START_TIMESTAMP, std::to_string(kJuly2026 - 12 * 60'000));
    prefs.SetString(PrefsKey::GAME_FINISH_TIMESTAMP, std::to_string(kJuly2026));
    prefs.SetString("BlueWhale", "Labyrinth");
    prefs.SetString("Dolphin", "Labyrinth");
    prefs.SetString("BlueWhaleWithMom", "Labyrinth");
    prefs.Save();
    rt().RunFor(3.5);  // past the splash
    ScreenManager::Instance()->ShowScreen<ScoreScreenController>(true, false);
    rt().RunFor(0.2);
    engine::Renderer::Of(rt()).SetEnabled(true);
  }

  bool Sees(const std::string& text) {
    // Compares whole texts, not parts of them: a label that merely contains the wanted words does
    // not count.
    for (const auto& t : engine::ui::VisibleTexts(rt()))
      if (t.text == text) return true;
    return false;
  }
  void Tap(const char* object) {
    engine::SceneObject* o = rt().Find(object);
    // A fatal assertion leaves only this helper. The test is marked as failed but carries on with
    // its next line.
    ASSERT_NE(o, nullptr) << object;
    engine::Input::Of(rt()).Tap(o->GetComponent<engine::ui::RectTransform>()->WorldCenter());
    rt().RunFor(0.1);
  }
  void Type(const char* field, const std::string& text) {
    // The tap gives the field the focus; typing then adds to what the field already holds.
    Tap(field);
    engine::Input::Of(rt()).TypeText(text);
    rt().RunFor(0.1);
  }
  // Frames until the store has answered (real time: it works on a worker).
  void Settle() {
    // The limit is in real time, because the worker does not follow the simulated clock. Running
    // out of it is no failure in itself; the caller's next expectations have to notice. Every pass
    // also moves the game on by 1/60 s, so its timers run while it waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    rt().Step(1.0 / 60);
    while (rt().runningJobs() > 0 && std::chrono::steady_clock::now() < deadline) {
      rt().Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    rt().RunFor(0.1);
  }
  void Shot(const std::string& moment) {
    const char* bin = std::getenv("KELVORN_TEST_BIN");
    // Files land beside the test program if the variable names it, otherwise under the working
    // directory, for example screenshots/leaderboard/Polish-3-panel-typed.png.
    const auto folder = (bin ? std::filesystem::path(bin).parent_path() : std::filesystem::current_path()) /
                        "screenshots" / "leaderboard";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(engine::Renderer::Of(rt()).Screenshot((folder / (std::string(GetParam()) + "-" + moment + ".png")).string()));
  }
  bool SendPressable() {
    // False for a button that cannot be found as well as for one that is disabled.
    auto* b = engine::ui::FindButton(rt(), "SendButton");
    return b && b->interactable;
  }
};

TEST_P(Leaderboard, ThePanelAtEveryMomentOfSending) {
  OpenScoreScreen();
  ASSERT_TRUE(Sees(texts.send)) << "the panel opens by itself";
  EXPECT_FALSE(SendPressable());
  Shot("1-panel-empty");

  Type("NameField", "Łucja");
  Type("MailField", "lucja@poczta");
  // The button needs filled fields, not a valid address: "lucja@poczta" enables it and is turned
  // down only when Send is pressed.
  ASSERT_TRUE(SendPressable());
  Tap("SendButton");
  EXPECT_TRUE(Sees(texts.error));
  Shot("2-panel-invalid-address");

  Type("MailField", ".pl");  // a tap puts the caret at the end
  EXPECT_FALSE(Sees(texts.error)) << "typing on hides the error";
  EXPECT_TRUE(Sees("Łucja"));
  EXPECT_TRUE(Sees("lucja@poczta.pl"));
  Shot("3-panel-typed");

  network->Set(platform::os::NetworkReachability::NotReachable);
  // Stays set for the rest of the test, so the later tries depend on the network being reachable
  // again.
  backend->needsNetwork = true;
  Tap("SendButton");
  EXPECT_TRUE(Sees(texts.noNetwork));
  Shot("4-panel-no-network");
  network->Set(platform::os::NetworkReachability::Reachable);

  backend->fail = true;
  Tap("SendButton");
  // Unlike the missing network, which shows right after the tap, this failure is the store's
  // answer and has to be waited for.
  Settle();
  EXPECT_TRUE(Sees(texts.notSent));
  EXPECT_TRUE(SendPressable());
  Shot("5-panel-not-sent");

  backend->fail = false;
  // Holding the store before the tap keeps the try unfinished, so the sending state can be
  // examined for as long as needed.
  backend->Hold();
  Tap("SendButton");
  rt().RunFor(0.3);
  EXPECT_FALSE(SendPressable()) << "while sending";
  EXPECT_TRUE(Sees(texts.sending)) << "no longer the failure of the try before";
  Shot("6-panel-sending");
  backend->Release();
  Settle();
  EXPECT_TRUE(Sees(texts.sent));
  Shot("7-panel-sent");
  // Together with the 0.1 s at the end of Settle() this passes the 3 s for which the success
  // message stays.
  rt().RunFor(3.1);
  EXPECT_FALSE(Sees(texts.sent)) << "closed 3 s later";
  EXPECT_EQ(engine::ui::FindButton(rt(), "SendScoreButton"), nullptr) << "and its opening button with it";
}

TEST_P(Leaderboard, TheRankingListsTheYearsTwentyBestAndGoesBackWithTheBackKey) {
  std::vector<platform::clouddb::Document> docs;
  const char* names[] = {"Zosia", "Kuba", "Łucja", "Staś", "Ola", "Antek", "Hania", "Jaś", "Maja", "Franek",
                         "Zuzia", "Tymek", "Lena", "Igor", "Nina", "Wojtek", "Ala", "Bartek", "Ewa", "Oskar",
                         "Marta", "Piotrek"};
  // Scores fall by 3 from 180: the 19th, Ewa, has 126, the 20th, Oskar, 123, and Marta with 120
  // and Piotrek with 117 miss the top 20.
  for (int i = 0; i < 22; ++i) {
    const std::string mail = std::string(names[i]) + "@szkola.edu.pl";
    docs.push_back({mail,
                    {{"name", std::string(names[i])},
                     {"email", mail},
                     {"score", std::int32_t{180 - 3 * i}},
                     {"year", std::int32_t{2026}}}});
  }
  // With 999 points this entry would lead the list if the year were not taken into account.
  docs.push_back({"rekord@x.pl", {{"name", std::string("Rekordzista")}, {"email", std::string("rekord@x.pl")},
                                  {"score", std::int32_t{999}}, {"year", std::int32_t{2025}}}});
  backend->SetAll("Users", docs);
  OpenScoreScreen();
  Tap("ClosePopUp");
  Tap("RankingButton");
  Settle();
  ASSERT_TRUE(dynamic_cast<RankingController*>(ScreenManager::Instance()->ActiveScreen()));
  EXPECT_TRUE(Sees(texts.rankingHint));
  EXPECT_TRUE(Sees("Zosia"));
  EXPECT_TRUE(Sees("180"));
  EXPECT_TRUE(Sees("Z•••@•••.pl"));
  EXPECT_FALSE(Sees("Zosia@szkola.edu.pl")) << "no full address on the screen";
  EXPECT_FALSE(Sees("Rekordzista")) << "last year's record is not this year's";
  EXPECT_EQ(rt().Find("ScoreList")->childCount(), 20u);
  Shot("8-ranking-top");
  // the rows further down come up under a finger
  EXPECT_FALSE(Sees("Ewa"));
  auto& input = engine::Input::Of(rt());
  input.TouchDown(0, {540, 400});
  rt().Step(1.0 / 60);
  // The finger goes up 60 units per frame, from 400 to 400 + 60 * 20 = 1600, so the list gets a
  // gradual drag and is let go at the last point.
  for (int i = 1; i <= 20; ++i) {
    input.TouchMove(0, {540, 400.0f + 60.0f * i});
    rt().Step(1.0 / 60);
  }
  input.TouchUp(0, {540, 1600});
  rt().RunFor(0.1);
  EXPECT_TRUE(Sees("Ewa"));  // the 19th
  EXPECT_FALSE(Sees("Marta")) << "the 21st is not in the top 20";
  Shot("9-ranking-scrolled");

  // The key is held over several frames before it is let go, and the second wait gives the score
  // screen time to appear.
  engine::Input::Of(rt()).KeyDown("escape");
  rt().RunFor(0.5);
  engine::Input::Of(rt()).KeyUp("escape");
  rt().RunFor(0.5);
  ASSERT_TRUE(dynamic_cast<ScoreScreenController*>(ScreenManager::Instance()->ActiveScreen()));
  EXPECT_TRUE(ScreenManager::Instance()->screenDataList().empty()) << "a cleared screen stack";
}

TEST_P(Leaderboard, TheBackButtonLeadsToTheScoreScreenWithAClearedStack) {
  OpenScoreScreen();
  Tap("ClosePopUp");
  Tap("RankingButton");
  Settle();
  ASSERT_TRUE(dynamic_cast<RankingController*>(ScreenManager::Instance()->ActiveScreen()));
  // Every test has its own new directory and store, so nothing from the full ranking can turn up
  // here.
  EXPECT_EQ(rt().Find("ScoreList")->childCount(), 0u) << "no document: an empty list";
  Shot("10-ranking-empty");
  Tap("BackButton");
  rt().RunFor(0.5);
  ASSERT_TRUE(dynamic_cast<ScoreScreenController*>(ScreenManager::Instance()->ActiveScreen()));
  EXPECT_TRUE(ScreenManager::Instance()->screenDataList().empty());
}

// The value serves as the session's language, selects the expected texts and begins each
// screenshot's name, so both languages' pictures lie side by side.
INSTANTIATE_TEST_SUITE_P(Languages, Leaderboard, ::testing::Values("English", "Polish"));

}  // namespace
}  // namespace kelvorn::testing
