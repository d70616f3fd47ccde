// The 2D encounter on the real game: what is read on entry, the end animal's
// automatic collection, the animal chat, Take with and without the cheer,
// the way back to the menu, the faults of missing data, and where the
// animal is put in front of the fixed camera.
//
// The phone has no AR, so the scan screen's encounter is the 2D one. A game
// is running (the start code was scanned) unless a case says otherwise; the
// wall clock is fake, so the score only moves with the collection.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "content/templates/AnimalTemplates.h"
#include "content/Game.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecorderOutput.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/QuadRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/animals/AnimalScreenController.h"
#include "game/animals/InventoryScreenController.h"
#include "game/animals/MainScreenController.h"
#include "game/encounter/AnimalController.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/encounter/WhaleBubbleController.h"
#include "game/progress/PlayTimeManager.h"
#include "game/progress/ScoreManager.h"
#include "game/progress/TimerUtils.h"
#include "game/qr/ArSupportChecker.h"
#include "game/rescue/TakeButtonActivation.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TopBarScript.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/os/WallClock.h"

using namespace kelvorn;
using engine::PrefMap;
using engine::Runtime;
using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr double kFrame = 1.0 / 64;  // sums of it are exact
// The fake wall clock starts here and moves only when a test advances it, so play times and the
// finish stamp can be checked to the millisecond.
constexpr std::int64_t kGameStartMs = 1'717'000'000'000;

// With AR unsupported, a request for the AR scene's encounter is served by the 2D screen on a
// fixed camera.
platform::ar::SimulatedDevice PhoneWithoutAr() {
  platform::ar::SimulatedDevice d;
  d.availability = platform::ar::DeviceAvailability::Unsupported;
  d.checkFrames = 1;
  return d;
}

template <typename T>
bool Showing() {
  // False while there is no manager or no active screen. The typeid comparison asks for exactly T,
  // so a screen derived from T does not count, and neither does one whose object is inactive.
  auto* sm = ScreenManager::Instance();
  auto* screen = sm ? sm->ActiveScreen() : nullptr;
  return screen && typeid(*screen) == typeid(T) && screen->object().activeInHierarchy();
}

// The two lists are parallel: the term at an index goes with the clip at the same index, which the
// Take checks rely on. Add or reorder entries in both together.
const char* const kCheerTerms[] = {"YOU_MADE_IT", "GREAT", "WELL_DONE", "WOW"};
const char* const kCheerClips[] = {"Done_English", "Great_English", "WellDone_English", "Wow_English"};

// The real game on a phone without AR, with the saved state in a map the
// test can read, the sounds recorded and the log captured.
struct Game2d {
  // The member order matters. The device, the clock, the saved map and the audio recorder must
  // exist before the game is built, because its start-up hook uses them, and rt comes last since
  // it refers into the game. Destruction runs the other way, so the game goes first and its
  // listener never outlives scores.
  platform::ar::ScopedSimulatedDevice device{PhoneWithoutAr()};
  std::shared_ptr<platform::os::FakeWallClock> wall = std::make_shared<platform::os::FakeWallClock>(kGameStartMs);
  platform::os::ScopedClock clock{wall};
  std::shared_ptr<PrefMap> disk;
  std::shared_ptr<engine::RecorderOutput> audio = std::make_shared<engine::RecorderOutput>();
  engine::LogCapture log;
  std::vector<std::int32_t> scores;  // every ScoreChanged
  content::GameSession game;
  Runtime& rt;

  explicit Game2d(PrefMap saved = {})
      : disk(std::make_shared<PrefMap>(std::move(saved))), game(Options()), rt(game.runtime()) {
    // The managers' Instance() can be used only after these frames, so the listener is added here
    // and not in the start-up hook.
    rt.RunFor(0.1, kFrame);  // the splash is up, the managers are awake
    ScoreManager::Instance()->ScoreChanged.AddListener([this](std::int32_t s) { scores.push_back(s); });
  }

  content::GameSession::Options Options() {
    content::GameSession::Options o;
    // Runs before the first scene, so the managers already find the test's preferences, recorder
    // and random seed when they wake. The fixed seed makes the runtime's random draws repeat from
    // run to run.
    o.beforeFirstScene = [this](Runtime& r) {
      // The backend shares the map with the test. Saved() therefore sees what has reached the
      // backend, not a value that was merely set in the store.
      r.SetPrefs(std::make_unique<engine::PreferenceStore>(std::make_unique<engine::MemoryPrefsBackend>(disk)));
      engine::AudioSystem::Of(r).SetOutput(audio);
      r.Seed(11);
    };
    return o;
  }

  // What the scan of the start code does before its encounter.
  void StartGame() {
    // The timer starts before the clock moves, so the play time on entry is exactly 5,000 ms.
    PlayTimeManager::Instance()->StartTimer();
    wall->AdvanceMs(5'000);
  }

  // A missing key gives nullopt. A value of another type gives a marker text, so it fails a
  // comparison with the expected string instead of passing for a missing key.
  std::optional<std::string> Saved(const std::string& key) const {
    auto it = disk->find(key);
    if (it == disk->end()) return std::nullopt;
    const auto* s = std::get_if<std::string>(&it->second);
    return s ? std::optional<std::string>(*s) : std::optional<std::string>("<not a string>");
  }

  // Steps until the screen shows; the start time of the frame that showed it.
  template <typename T>
  double StepUntilShowing(double maxSeconds = 2) {
    // Steps before it looks, so at least one frame runs even if the screen is already up. On
    // timeout it records a failure without stopping the test and returns -1, a time that later
    // checks cannot use.
    const double end = rt.time().unscaledTime + maxSeconds;
    while (rt.time().unscaledTime < end) {
      rt.Step(kFrame);
      if (Showing<T>()) return rt.time().unscaledTime;
    }
    ADD_FAILURE() << "never showed " << typeid(T).name();
    return -1;
  }
  // Runs frames up to and including the last one starting at or before t.
  void RunTo(double t) {
    while (rt.time().unscaledTime + kFrame <= t + 1e-9) rt.Step(kFrame);
  }

  // As its two requesters ask: the scan screen with the location and not
  // kept on the stack, the animal screen without one and kept.
  void Request(Animal animal, std::optional<QrCodeLocation> where) {
    // For a repeat view the location key is left out of the bag altogether, which is what makes
    // the screen report a missing location.
    auto bag = std::make_shared<SharedData>();
    bag->Put(SharedDataKeys::ScannedAnimal, animal);
    if (where) bag->Put(SharedDataKeys::QrScannedLocation, *where);
    ScreenManager::Instance()->ShowScreen<SeeIn2dScreen>(SceneNames::ArScene, bag, !where.has_value(), false);
  }
  // The returned time is the zero point for the chat and voice timings in the encounter test.
  double Enter(Animal animal, std::optional<QrCodeLocation> where) {
    Request(animal, where);
    return StepUntilShowing<SeeIn2dScreen>();
  }

  // Null when another screen, or none, is active.
  SeeIn2dScreen* Screen() { return dynamic_cast<SeeIn2dScreen*>(ScreenManager::Instance()->ActiveScreen()); }

  // Taps the middle of a button the way a finger would.
  void Tap(engine::ui::Button& button) {
    // A tap goes through the input system and takes two frames, so afterwards the runtime's time
    // is the start of the frame in which the click happened. Button::Click() skips both the input
    // and the frames.
    engine::Input::Of(rt).Tap(button.GetComponent<engine::ui::RectTransform>()->WorldCenter());
    rt.Step(kFrame);  // down
    rt.Step(kFrame);  // up: the click
  }

  // Null if the clip was never played, which the tests use to check for silence.
  const engine::PlayedClip* Played(const std::string& clip) const { return audio->Last(clip); }
  int CheersPlayed() const {
    int n = 0;
    for (const char* c : kCheerClips) n += audio->Count(c);
    return n;
  }
};

// Take counts as revealed only once its animator has reached the Shown state; a button without an
// animator is not revealed.
bool Revealed(const SeeIn2dScreen& screen) {
  auto* animator = screen.takeBtn->GetComponent<engine::anim::Animator>();
  return animator && animator->IsInState("Shown");
}

/* ---- one encounter of each kind ---- */

struct EncounterCase {
  const char* what;
  Animal animal;
  std::optional<QrCodeLocation> location;  // none: view again
  bool collectedBefore;                    // its mark is saved before the encounter
  bool idleTemplate;
  const char* collectTerm;  // the animal chat's term; nullptr: no chat
  // In the case without a chat this is the clip that must stay silent.
  const char* voiceClip;
  // The test expects the mark "Labyrinth" when this is set, so such a case must use that location.
  bool collectedOnEntry;
  // The first leaves the button alone and opens the animal screen within 0.2 s. The second hides
  // the button, cheers after 0.7 s and opens the screen after 2.5 s. The third changes neither the
  // mark nor the score, and the encounter stays up.
  enum class Take { StoresAndShowsAtOnce, StoresAndCheers, NothingStored } take;
  // Not read for NothingStored, where the test returns before comparing it.
  const char* savedAfterTake;  // the mark's value after Take
};

// Lets a failing case print its name instead of its raw bytes.
void PrintTo(const EncounterCase& c, std::ostream* os) { *os << c.what; }

class Encounter : public ::testing::TestWithParam<EncounterCase> {};

TEST_P(Encounter, FromEntryToTheAnimalScreen) {
  const EncounterCase& c = GetParam();
  // One name serves as both the preference key of the animal's mark and the name of the placed
  // object.
  const std::string key = ToString(c.animal);
  PrefMap saved;
  if (c.collectedBefore) saved[key] = std::string("Home");
  Game2d g(saved);
  g.StartGame();
  // Taken before entry, because the end animal is already collected on entry and its share must
  // not be mistaken for an effect of Take.
  const int scoreBefore = ScoreManager::Instance()->GetCurrentScore();
  // Drops whatever was raised before the encounter, so an empty list after entry means that
  // entering raised nothing.
  g.scores.clear();

  const double entered = g.Enter(c.animal, c.location);
  SeeIn2dScreen* screen = g.Screen();
  ASSERT_NE(screen, nullptr);
  WhaleBubbleController& bubble = *screen->whaleBubbleController;

  // Entry: the template, the fixed camera's world, the collection.
  ASSERT_NE(screen->placedItem(), nullptr);
  EXPECT_EQ(screen->placedItem()->name(), key);
  // The idle flag sits on the model inside the placed item, not on the item's root.
  auto* take = content::Model(screen->placedItem())->GetComponent<TakeButtonActivation>();
  ASSERT_NE(take, nullptr);
  EXPECT_EQ(take->isIdle, c.idleTemplate);
  EXPECT_EQ(screen->isCollected(), c.collectedBefore);
  EXPECT_TRUE(screen->nonArBackgroundPlane->activeSelf());
  // The proximity effects are checked by their components: each object may stay active as long as
  // nothing on it draws.
  EXPECT_FALSE(screen->blurPlane->GetComponent<engine::QuadRenderer>()->enabled());
  EXPECT_FALSE(screen->fadeImage->GetComponent<engine::ui::Image>()->enabled());
  EXPECT_FALSE(screen->tooClosePopup->GetComponent<engine::ui::Image>()->enabled());
  EXPECT_FALSE(screen->tooClosePopup->GetChild(0)->GetComponent<engine::ui::Text>()->enabled());
  // Only the end animal is stored on entry, and the same step records the finish time and stops
  // the play timer. For the others the mark is as it was before and the timer keeps running.
  if (c.collectedOnEntry) {
    EXPECT_EQ(g.Saved(key), "Labyrinth");
    EXPECT_TRUE(g.Saved("GameFinishTimestamp").has_value());
    EXPECT_FALSE(PlayTimeManager::Instance()->IsTicking());
  } else {
    EXPECT_EQ(g.Saved(key).has_value(), c.collectedBefore);
    EXPECT_FALSE(g.Saved("GameFinishTimestamp").has_value());
    EXPECT_TRUE(PlayTimeManager::Instance()->IsTicking());
  }
  EXPECT_TRUE(g.scores.empty()) << "entering updates no score";
  // A missing location is reported once on entry; Take reports it again, which makes two further
  // down.
  EXPECT_EQ(g.log.Count("_scannedLocation cannot be None."), c.location ? 0 : 1);

  // The animal chat: the bubble at once, the voice 0.7 s later, closed at 4.4 s.
  if (c.collectTerm) {
    EXPECT_TRUE(bubble.isChatShowing());
    EXPECT_EQ(bubble.localize->term, c.collectTerm);
    // The two times lie on either side of the delay. Frames start every 1/64 s, so the 44th is at
    // 0.6875 s, still silent, and the 45th at 0.703 s is the first that can play the voice.
    g.RunTo(entered + 0.68);
    EXPECT_EQ(g.Played(c.voiceClip), nullptr) << "the voice waits 0.7 s";
    g.RunTo(entered + 0.75);
    const auto* voice = g.Played(c.voiceClip);
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(voice->oneShot);
    EXPECT_EQ(voice->source, screen->gameAudio->object().name());
    // A delayed call fires on the first frame at or after its due time, so the start may be late
    // by less than one frame but never early.
    EXPECT_GE(voice->startTime, entered + 0.7 - 1e-9);
    EXPECT_LT(voice->startTime, entered + 0.7 + kFrame);
    // The same bracketing for the close at 4.4 s: the 282nd frame, at 4.406 s, is the first that
    // can hide the bubble.
    g.RunTo(entered + 4.35);
    EXPECT_TRUE(bubble.isChatShowing());
    g.RunTo(entered + 4.45);
    EXPECT_FALSE(bubble.isChatShowing());
  } else {
    // Well past the 0.7 s at which a voice would have started.
    g.RunTo(entered + 1.5);
    EXPECT_FALSE(bubble.isChatShowing());
    EXPECT_EQ(g.Played(std::string(c.voiceClip)), nullptr) << "no voice for a collected animal";
  }

  // Take.
  auto* holder = screen->takeBtn->object().parent();
  if (c.idleTemplate) {
    EXPECT_FALSE(Revealed(*screen)) << "an idle animal never shows Take";
    // Take is not revealed here, so the click is raised directly, to show that even then nothing
    // is stored.
    screen->takeBtn->Click();
  } else {
    ASSERT_TRUE(Revealed(*screen));
    bubble.ShowChat("COLLECT_SEAL", 0);  // Take closes whatever chat is open
    g.Tap(*screen->takeBtn);
  }
  // The clock moves only in Step, so this is the start of the frame that handled the click, and
  // the delays below count from it.
  const double tookAt = g.rt.time().unscaledTime;
  EXPECT_FALSE(bubble.isChatShowing());

  if (c.take == EncounterCase::Take::NothingStored) {
    EXPECT_EQ(g.log.Count("_scannedLocation cannot be None."), 2);
    EXPECT_EQ(g.Saved(key).has_value(), c.collectedBefore);
    // "Home" was saved before the encounter, so finding it again shows that a repeat view leaves
    // the old mark untouched.
    if (c.collectedBefore) {
      EXPECT_EQ(g.Saved(key), "Home");
    }
    // Longer than the 2.5 s a successful Take needs to open the animal screen, so a late change of
    // screen would be caught.
    g.RunTo(tookAt + 3);
    EXPECT_TRUE(Showing<SeeIn2dScreen>()) << "the screen stays";
    EXPECT_TRUE(holder->activeSelf());
    EXPECT_TRUE(screen->takeBtn->interactable);
    EXPECT_EQ(g.CheersPlayed(), 0);
    EXPECT_TRUE(g.scores.empty());
    return;
  }

  EXPECT_EQ(g.Saved(key), c.savedAfterTake) << "written and saved at once";
  ASSERT_FALSE(g.scores.empty()) << "the score is recounted";
  // The last event, the manager's own score and the label must agree, so a recount that skips the
  // event or the label fails here.
  EXPECT_EQ(g.scores.back(), ScoreManager::Instance()->GetCurrentScore());
  EXPECT_EQ(screen->scoreText->text, std::to_string(g.scores.back()));
  // The wall clock stands still, so only the collection can move the score: a jellyfish adds 10,
  // while Take on the end animal adds nothing.
  EXPECT_EQ(g.scores.back(), scoreBefore + 10 * (c.animal == Animal::BlueWhaleWithMom ? 0 : 1));

  if (c.take == EncounterCase::Take::StoresAndShowsAtOnce) {
    EXPECT_TRUE(holder->activeSelf()) << "the start animal's Take is left alone";
    EXPECT_TRUE(screen->takeBtn->interactable);
    g.StepUntilShowing<AnimalScreenController>(0.2);
    EXPECT_EQ(g.CheersPlayed(), 0);
  } else {
    // The button's parent is hidden and the button itself locked, so a second tap during the cheer
    // cannot take the animal again.
    EXPECT_FALSE(holder->activeSelf());
    EXPECT_FALSE(screen->takeBtn->interactable);
    g.RunTo(tookAt + 0.68);
    EXPECT_EQ(g.CheersPlayed(), 0) << "the cheer waits 0.7 s";
    g.RunTo(tookAt + 0.72);
    ASSERT_EQ(g.CheersPlayed(), 1);
    EXPECT_TRUE(bubble.isChatShowing());
    // Which cheer comes up is decided at run time. The loop finds the term in the bubble and asks
    // for the clip at the same index, so "GREAT" must come with Great_English.
    for (int i = 0; i < 4; ++i) {
      if (bubble.localize->term != kCheerTerms[i]) continue;
      const auto* cheer = g.Played(kCheerClips[i]);
      ASSERT_NE(cheer, nullptr) << "the clip of the cheer shown, " << kCheerTerms[i];
      EXPECT_TRUE(cheer->oneShot);
      EXPECT_GE(cheer->startTime, tookAt + 0.7 - 1e-9);
      EXPECT_LT(cheer->startTime, tookAt + 0.7 + kFrame);
    }
    // The cheer closes itself later, so its hiding must already be scheduled.
    EXPECT_TRUE(bubble.IsInvoking("HideChat"));
    // Just short of the 2.5 s total; the next call allows 0.2 s more for the change of screen.
    g.RunTo(tookAt + 2.48);
    EXPECT_TRUE(Showing<SeeIn2dScreen>()) << "0.7 s + 1.8 s before the animal screen";
    g.StepUntilShowing<AnimalScreenController>(0.2);
  }

  // The animal screen, with the inventory beneath it.
  auto* sm = ScreenManager::Instance();
  ASSERT_TRUE(Showing<AnimalScreenController>());
  EXPECT_EQ(sm->activeSceneName(), SceneNames::MenuScene);
  EXPECT_EQ(dynamic_cast<AnimalScreenController*>(sm->ActiveScreen())->animal(), c.animal);
  // The active screen is not part of the list, which holds only what lies beneath it. The
  // encounter must be gone from there, leaving a single inventory entry for the back button to
  // return to.
  EXPECT_FALSE(sm->activeScreenData()->KeepOnStack);
  ASSERT_EQ(sm->screenDataList().size(), 1u);
  const auto& below = *sm->screenDataList().front();
  EXPECT_EQ(below.ScreenType, typeid(InventoryScreenController));
  EXPECT_EQ(below.SceneName(), SceneNames::MenuScene);
  EXPECT_EQ(below.Data, nullptr);
  EXPECT_TRUE(below.KeepOnStack);
  EXPECT_FALSE(below.ClearStack);

  auto* back = sm->ActiveScreen()->object().FindChild("TopBar/BackButton");
  ASSERT_NE(back, nullptr);
  g.Tap(*back->GetComponent<engine::ui::Button>());
  g.StepUntilShowing<InventoryScreenController>(0.3);
  // Going back takes the inventory entry off the list, so nothing is left beneath it.
  EXPECT_TRUE(sm->screenDataList().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, Encounter,
    ::testing::Values(
        EncounterCase{"scanned_not_collected", Animal::Jellyfish, QrCodeLocation::Labyrinth, false, false,
                      "COLLECT_JELLYFISH", "Jellyfish_English", false, EncounterCase::Take::StoresAndCheers, ""},
        EncounterCase{"scanned_start_animal", Animal::BlueWhale, QrCodeLocation::Home, false, false,
                      "COLLECT_BLUE_WHALE", "WelcomeToKelvorn_English", false,
                      EncounterCase::Take::StoresAndShowsAtOnce, ""},
        // The end animal's Take keeps the location its entry stored: the score
        // screen needs "Labyrinth" there to offer sending the score.
        EncounterCase{"scanned_end_animal", Animal::BlueWhaleWithMom, QrCodeLocation::Labyrinth, false, false,
                      "COLLECT_BLUE_WHALE_WITH_MOM", "YouHelpedAllAnimals_English", true,
                      EncounterCase::Take::StoresAndCheers, "Labyrinth"},
        EncounterCase{"view_again_not_collected", Animal::Jellyfish, std::nullopt, false, false,
                      "COLLECT_JELLYFISH", "Jellyfish_English", false, EncounterCase::Take::NothingStored, ""},
        EncounterCase{"view_again_collected", Animal::Jellyfish, std::nullopt, true, true, nullptr,
                      "Jellyfish_English", false, EncounterCase::Take::NothingStored, ""}),
    [](const auto& info) { return std::string(info.param.what); });

/* ---- the end animal ---- */

// Its mark and the finish are stored before its template is even built.
TEST(EndAnimal, IsCollectedBeforeItIsShown) {
  Game2d g;
  g.StartGame();
  // These start empty and the flag starts true, so the expectations below can hold only if the
  // template was really built and saw the finished state.
  std::optional<std::string> markWhenBuilt, finishWhenBuilt;
  bool tickingWhenBuilt = true;
  // Stands in for the real template under the same path, so its builder can look at the saved
  // state at the moment the screen asks for the animal. It must be registered before the encounter
  // is requested.
  g.rt.RegisterTemplate("InteractedAnimals/BlueWhaleWithMom", [&](Runtime& r) {
    auto& prefs = r.prefs();
    // Read through the store, which shows a value as soon as it is written; the last check of the
    // test reads the backend's map instead.
    if (prefs.HasKey("BlueWhaleWithMom")) markWhenBuilt = prefs.GetString("BlueWhaleWithMom");
    if (prefs.HasKey("GameFinishTimestamp")) finishWhenBuilt = prefs.GetString("GameFinishTimestamp");
    tickingWhenBuilt = PlayTimeManager::Instance()->IsTicking();
    // A bare root with an AnimalController is enough for the screen to place.
    auto& root = r.CreateObject("BlueWhaleWithMom");
    root.AddComponent<AnimalController>();
    return &root;
  });
  g.Enter(Animal::BlueWhaleWithMom, QrCodeLocation::Home);
  EXPECT_EQ(markWhenBuilt, "Home");
  // The clock went forward 5,000 ms in StartGame and has stood still since, so the finish stamp is
  // exact.
  EXPECT_EQ(finishWhenBuilt, std::to_string(kGameStartMs + 5'000));
  EXPECT_FALSE(tickingWhenBuilt);
  EXPECT_EQ(g.Saved("BlueWhaleWithMom"), "Home") << "saved, not only written";
}

/* ---- the way out and the faults ---- */

TEST(Encounter2d, BackGoesToTheMainScreenWithAnEmptyStack) {
  Game2d g;
  g.StartGame();
  // An entry is put on the stack first, otherwise an empty stack at the end would prove nothing.
  ScreenManager::Instance()->SetNewScreenStack(
      {std::make_shared<ScreenData>(typeid(InventoryScreenController), SceneNames::MenuScene, nullptr, true, false)});
  g.Enter(Animal::Jellyfish, QrCodeLocation::Labyrinth);
  // Entering must leave that entry in place, so that it is the back button that clears it.
  ASSERT_FALSE(ScreenManager::Instance()->screenDataList().empty());
  SceneObject* back = g.Screen()->topBar->object().FindChild("BackButton");
  ASSERT_NE(back, nullptr);
  g.Tap(*back->GetComponent<engine::ui::Button>());
  g.StepUntilShowing<MainScreenController>(0.3);
  auto* sm = ScreenManager::Instance();
  EXPECT_EQ(sm->activeSceneName(), SceneNames::MenuScene);
  EXPECT_TRUE(sm->screenDataList().empty());
  EXPECT_EQ(sm->GetSharedData(), nullptr);
  EXPECT_FALSE(g.Saved("Jellyfish").has_value()) << "leaving takes nothing";
}

TEST(Encounter2d, WithoutSharedDataTheScreenStaysEmptyAndInert) {
  Game2d g;
  g.StartGame();
  // The null stands where the bag with the animal and its location would be.
  ScreenManager::Instance()->ShowScreen<SeeIn2dScreen>(SceneNames::ArScene, nullptr, true, false);
  g.StepUntilShowing<SeeIn2dScreen>();
  SeeIn2dScreen* screen = g.Screen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(g.log.Contains(engine::LogLevel::Error, "Missing info about scanned animal (shared data is empty)."));
  EXPECT_TRUE(screen->nonArBackgroundPlane->activeSelf()) << "the backdrop comes before the data";
  EXPECT_EQ(screen->placedItem(), nullptr);
  // The label as it stands without any set-up; comparing with it later shows that no tick reached
  // it.
  const std::string timerBefore = screen->timerText->text;

  // Nothing listens: not Take, not back, not the timer or the score.
  screen->takeBtn->Click();
  SceneObject* back = screen->topBar->object().FindChild("BackButton");
  back->GetComponent<engine::ui::Button>()->Click();
  // Raised by hand with values the labels do not already show, so a listener still attached would
  // change the text.
  PlayTimeManager::Instance()->TimerTick.Invoke(61'000);
  ScoreManager::Instance()->ScoreChanged.Invoke(77);
  // Long enough for the real timer to tick and for a started Take to run its 2.5 s, so delayed
  // effects would appear too.
  g.rt.RunFor(3, kFrame);
  EXPECT_TRUE(Showing<SeeIn2dScreen>());
  EXPECT_EQ(screen->timerText->text, timerBefore);
  EXPECT_NE(screen->scoreText->text, "77");
  // Take reports this error when it has no location, so its absence means the click handler never
  // ran.
  EXPECT_FALSE(g.log.Contains("_scannedLocation cannot be None."));
  EXPECT_EQ(g.CheersPlayed(), 0);
}

TEST(Encounter2d, TimerAndScoreTextsFollowTheirEvents) {
  Game2d g;
  g.StartGame();
  g.Enter(Animal::Jellyfish, QrCodeLocation::Labyrinth);
  SeeIn2dScreen* screen = g.Screen();
  EXPECT_EQ(screen->timerText->text, TimerUtils::MillisecondsToString(5'000)) << "set on entry";
  EXPECT_EQ(screen->scoreText->text, std::to_string(ScoreManager::BaseScore));

  // The label follows ticks and not the clock: the clock jumps 2 s, but the text changes only when
  // the frames below bring the next tick.
  g.wall->AdvanceMs(2'000);
  g.rt.RunFor(1.1, kFrame);  // at least one tick
  EXPECT_EQ(screen->timerText->text, TimerUtils::MillisecondsToString(PlayTimeManager::Instance()->GetCurrentPlayTimeInMs()));
  // 3,723,000 ms is 1 h 2 min 3 s, so hours, minutes and seconds all differ and none is zero.
  PlayTimeManager::Instance()->TimerTick.Invoke(3'723'000);
  EXPECT_EQ(screen->timerText->text, TimerUtils::MillisecondsToString(3'723'000));
  ScoreManager::Instance()->ScoreChanged.Invoke(123);
  EXPECT_EQ(screen->scoreText->text, "123");

  // After leaving, the screen no longer listens.
  SceneObject* back = screen->topBar->object().FindChild("BackButton");
  // The real way out, so the listeners are removed by leaving the screen and not by the test.
  back->GetComponent<engine::ui::Button>()->Click();
  g.StepUntilShowing<MainScreenController>(0.3);
  PlayTimeManager::Instance()->TimerTick.Invoke(1'000);  // a stale listener would crash here
  ScoreManager::Instance()->ScoreChanged.Invoke(5);
}

TEST(Encounter2d, TheAnimalStandsWhereItsControllerSays) {
  Game2d g;
  g.StartGame();
  g.Enter(Animal::Jellyfish, QrCodeLocation::Labyrinth);
  SceneObject* animal = g.Screen()->placedItem();
  auto* controller = animal->GetComponent<AnimalController>();
  ASSERT_NE(controller, nullptr);
  Vec3 p = animal->position();
  // Compared with the controller's own fields, so retuning a template's position needs no change
  // here.
  EXPECT_NEAR(p.x, controller->initialPosition.x, 1e-5);
  EXPECT_NEAR(p.y, controller->initialPosition.y, 1e-5);
  EXPECT_NEAR(p.z, controller->initialPosition.z, 1e-5);
  EXPECT_NE(controller->initialPosition.y, 0.0f) << "the template moves its animal, or this proves nothing";
}

/* ---- the 2D set-up of a template ---- */

struct SetUpCase {
  const char* what;
  const char* rootName;
  const char* movedPart;  // nullptr: nothing is moved
  // Local to the part's parent; ignored when movedPart is null.
  Vec3 movedTo;
  bool seagullIdle;
};

TEST(AnimalController2d, PlacesTheAnimalAndAppliesTheNameRules) {
  const SetUpCase cases[] = {
      {"the seagull starts idle", "Seagull", nullptr, {}, true},
      {"the manta's pipes", "Manta", "pipes", {-3.95f, -0.080293596f, -4.65f}, false},
      {"the boxfish's spill", "YellowBoxfish", "Spill", {-0.62f, 0.067589f, -2.25f}, false},
      {"a name that contains the rule", "MantaRay2", "pipes", {-3.95f, -0.080293596f, -4.65f}, false},
      {"rules are case-sensitive", "manta", nullptr, {}, false},
      {"other animals need nothing", "Seal", nullptr, {}, false},
  };
  // Three different angles with mixed signs, so a wrong order of axes, a lost sign or a mix-up of
  // radians and degrees gives a visibly different rotation.
  const Vec3 radians{0.3f, -1.1f, 0.6f};
  for (const SetUpCase& c : cases) {
    SCOPED_TRACE(c.what);
    Runtime rt;
    AnimalController* controller = nullptr;
    engine::anim::Animator* animator = nullptr;
    SceneObject *shadow = nullptr, *pipes = nullptr, *spill = nullptr;
    SceneObject* root = rt.Instantiate([&](Runtime& r) {
      auto& o = r.CreateObject(c.rootName);
      // A starting place unlike the target, so a set-up that leaves the root where it was fails.
      o.SetPosition({9, 9, 9});
      controller = &o.AddComponent<AnimalController>();
      controller->initialPosition = {0.5f, 1.25f, -2};
      controller->initialRotation = radians;
      controller->initialScale = {2, 3, 4};
      controller->initialShadowPlanePosition = {0, -0.4f, 0.1f};
      shadow = &r.CreateObject("Shadow", &o);
      controller->shadowPlane = shadow;
      // The animation controller sits on a child, as a rig does.
      auto& body = r.CreateObject("Body", &o);
      // Every root gets the idle state, so only the name rule decides who enters it; the others
      // must still be out of it after the set-up.
      engine::anim::ControllerBuilder b;
      b.State("Greet").Default();
      b.State("NonArSeagullIdle");
      animator = &body.AddComponent<engine::anim::Animator>();
      animator->controller = b.Build();
      // The parts hang one level below the root's children, so the set-up has to search deeper
      // than those. Both exist under every name, which lets each case also check that the wrong
      // part has not moved.
      auto& holder = r.CreateObject("Parts", &o);
      pipes = &r.CreateObject("pipes", &holder);
      spill = &r.CreateObject("Spill", &holder);
      pipes->SetLocalPosition({1, 1, 1});
      spill->SetLocalPosition({2, 2, 2});
      return &o;
    });
    // The frame before the set-up lets the animator start in its default state; the one after lets
    // a requested state take effect.
    rt.Step(kFrame);
    controller->SetUpFor2dScene();
    rt.Step(kFrame);

    Vec3 p = root->position();
    EXPECT_NEAR(p.x, 0.5f, 1e-5);
    EXPECT_NEAR(p.y, 1.25f, 1e-5);
    EXPECT_NEAR(p.z, -2, 1e-5);
    // Radians, about Z first, then X, then Y.
    constexpr float deg = 57.29577951f;
    // A quaternion product applies its rightmost factor first, hence Z last in the text. AngleAxis
    // takes degrees, so 0.3 rad about X becomes about 17.2.
    engine::Quat expected = engine::Quat::AngleAxis(radians.y * deg, Vec3::Up()) *
                            engine::Quat::AngleAxis(radians.x * deg, Vec3::Right()) *
                            engine::Quat::AngleAxis(radians.z * deg, Vec3::Forward());
    // The rotations are compared by the angle between them, in degrees, which leaves room for
    // rounding in the conversion.
    EXPECT_LT(engine::Angle(root->rotation(), expected), 0.05f);
    EXPECT_EQ(root->localScale(), (Vec3{2, 3, 4}));
    EXPECT_EQ(shadow->localPosition(), (Vec3{0, -0.4f, 0.1f}));

    EXPECT_EQ(animator->IsInState("NonArSeagullIdle"), c.seagullIdle);
    // The null check comes first because a std::string must not be built from null, and the string
    // is needed to compare text rather than addresses.
    const bool pipesMoved = c.movedPart && std::string(c.movedPart) == "pipes";
    const bool spillMoved = c.movedPart && std::string(c.movedPart) == "Spill";
    EXPECT_EQ(pipes->localPosition(), pipesMoved ? c.movedTo : (Vec3{1, 1, 1}));
    EXPECT_EQ(spill->localPosition(), spillMoved ? c.movedTo : (Vec3{2, 2, 2}));
  }
}

TEST(AnimalController2d, TheShadowPlaneIsOptional) {
  Runtime rt;
  AnimalController* controller = nullptr;
  SceneObject* root = rt.Instantiate([&](Runtime& r) {
    auto& o = r.CreateObject("Crab");
    controller = &o.AddComponent<AnimalController>();
    controller->initialPosition = {1, 2, 3};
    return &o;
  });
  // Neither a shadow plane nor an animator is set, and no frame has run yet, so the root must be
  // placed at once and without them.
  controller->SetUpFor2dScene();
  EXPECT_EQ(root->position(), (Vec3{1, 2, 3}));
}

}  // namespace
