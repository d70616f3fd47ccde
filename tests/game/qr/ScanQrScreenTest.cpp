// The scan screen on the real AR scene: the game flow for every state and
// kind of code, the panels, the clips and the bubble, the re-arming of the
// decoders, and the choice between the AR camera and the device camera.
//
// The game runs from the menu scene; the screen is reached the way the scan
// button reaches it, through the screen manager. Texts are handed to
// QrScanFinished as a decoder hands them; a few tests let the decoders read
// real printed codes from the simulated cameras instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "content/Game.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecorderOutput.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/animals/Animal.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/encounter/SeeInArScreen.h"
#include "game/encounter/WhaleBubbleController.h"
#include "game/progress/PrefsKey.h"
#include "game/progress/ScoreManager.h"
#include "game/qr/CustomQRCodeDecodeController.h"
#include "game/qr/QRCodeDecodeController4AR.h"
#include "game/qr/QrNames.h"
#include "game/qr/ScanQrScreen.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/SharedData.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/ARSessionOrigin.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/ar/SimulatedWorld.h"
#include "platform/camera/FeedFactory.h"
#include "platform/camera/VirtualCameraFeed.h"
#include "platform/l10n/Localizer.h"
#include "platform/os/WallClock.h"

using namespace kelvorn;

namespace {

// One sixty-fourth is a power of two, so a double holds it without rounding. Tests depend on this
// when they stop two frames short of a deadline and then step three more: the second check lands
// one frame past it, without drift.
constexpr double kFrame = 1.0 / 64;  // sums of it are exact
// The three times lie in order, 100 s and 900 s after installation. A start stamp left in the
// store can therefore be told from one written by the scan under test.
constexpr std::int64_t kInstalledAtMs = 1'717'000'000'000;
constexpr std::int64_t kOldStartMs = 1'717'000'100'000;  // a start left over from an earlier scan
constexpr std::int64_t kScannedAtMs = 1'717'000'900'000;

using Marks = std::vector<std::pair<std::string, std::string>>;

const std::string kStartKey(PrefsKey::GAME_START_TIMESTAMP);
const std::string kFinishKey(PrefsKey::GAME_FINISH_TIMESTAMP);
const std::string kSentKey(PrefsKey::SENT_SCORE_KEY);
const std::string kInfoViewedKey(PrefsKey::INFO_VIEWED);

std::string Code(std::string_view code) { return std::string(code); }

// True when the active screen is a T or derives from it. Without a screen manager or an active
// screen the answer is false, so callers may ask while screens are still changing.
template <typename T>
bool Showing() {
  auto* active = ScreenManager::Instance() ? ScreenManager::Instance()->ActiveScreen() : nullptr;
  return active && dynamic_cast<T*>(active);
}

// One phone with the game installed: its clock, AR capability, camera,
// loudspeaker and stored preferences, and the scan screen once shown.
class ScanWorld {
 public:
  struct Setup {
    bool arSupported = true;
    std::string language = "English";
    Marks prefs;
  };

  // The start-up callback uses disk and audio through the captured pointer. Both are declared
  // above _game, so they exist by the time it can run; moving them below _game would break that.
  explicit ScanWorld(Setup setup)
      : _device(Device(setup.arSupported)),
        _game({.language = setup.language, .beforeFirstScene = [this, stored = setup.prefs](engine::Runtime& rt) {
                 // On disk before start-up, as on a phone: the managers wake
                 // with them (the score counts the stored animals).
                 for (const auto& [key, value] : stored) (*disk)[key] = value;
                 // The store sits on top of the same map that the tests hold as disk. A test can
                 // thus compare what the store answers with what has really been saved.
                 rt.SetPrefs(std::make_unique<engine::PreferenceStore>(
                     std::make_unique<engine::MemoryPrefsBackend>(disk)));
                 engine::AudioSystem::Of(rt).SetOutput(audio);
               }}) {}

  engine::Runtime& rt() { return _game.runtime(); }
  engine::PreferenceStore& prefs() { return rt().prefs(); }

  // Asks for the scan screen as the scan button does and steps until it is
  // active; activatedAt is the time of the frame it became active in.
  ScanQrScreen& OpenScanScreen() {
    ScreenManager::Instance()->ShowScreen<ScanQrScreen>("chryste_panie");
    // Waits at most 200 frames, a little over 3 s. On a second call scan is already set, so
    // nothing is stepped and activatedAt keeps the time of the first activation.
    for (int i = 0; i < 200 && !scan; ++i) {
      rt().Step(kFrame);
      auto* s = rt().FindObjectOfType<ScanQrScreen>();
      if (s && s->isActiveAndEnabled()) {
        scan = s;
        activatedAt = rt().time().unscaledTime;
      }
    }
    if (!scan) throw std::runtime_error("the scan screen never became active");
    return *scan;
  }

  // The screen open and the AR support answer in.
  ScanQrScreen& OpenAndAnswered() {
    OpenScanScreen();
    // The answer is an optional bool, and the negation asks whether it has arrived, not what it
    // says. A phone without AR ends this loop too, with an answer of false.
    for (int i = 0; i < 20 && !scan->isArSupported(); ++i) rt().Step(kFrame);
    if (!scan->isArSupported()) throw std::runtime_error("no AR support answer");
    return *scan;
  }

  void Run(double seconds) { rt().RunFor(seconds, kFrame); }

  std::shared_ptr<engine::PrefMap> disk = std::make_shared<engine::PrefMap>();
  std::shared_ptr<engine::RecorderOutput> audio = std::make_shared<engine::RecorderOutput>();
  // Must stay above _feeds, whose initialiser copies this pointer into the factory it installs.
  std::shared_ptr<platform::camera::VirtualCameraFeed> feed =
      std::make_shared<platform::camera::VirtualCameraFeed>();
  engine::LogCapture log;
  // Not owned: the object belongs to the running scene. Null until OpenScanScreen has found an
  // active scan screen.
  ScanQrScreen* scan = nullptr;
  double activatedAt = -1;

 private:
  static platform::ar::SimulatedDevice Device(bool arSupported) {
    platform::ar::SimulatedDevice d;
    d.availability =
        arSupported ? platform::ar::DeviceAvailability::Supported : platform::ar::DeviceAvailability::Unsupported;
    return d;
  }

  // Members are built in this order and destroyed in reverse. The clock, the simulated device and
  // the camera factory are in place before the game starts, and they outlast it while it shuts
  // down.
  std::shared_ptr<platform::os::FakeWallClock> _clock = std::make_shared<platform::os::FakeWallClock>(kInstalledAtMs);
  platform::os::ScopedClock _scopedClock{_clock};
  platform::ar::ScopedSimulatedDevice _device;
  platform::camera::ScopedFeedFactory _feeds{[f = feed] { return f; }};
  content::GameSession _game;

 public:
  platform::os::FakeWallClock& clock() { return *_clock; }
};

// Both decoders as they are right after announcing a text: silent until
// something calls Reset() on them.
void LatchDecoders(ScanQrScreen& scan) {
  scan.qrController->StopWork();
  scan.mode2dQrController->StopWork();
}
// For these decoders, decoding() being true means stopped after a read. BothLatched and BothArmed
// are not opposites: if just one decoder was reset, both return false, so a half-done re-arming
// fails either check.
bool BothLatched(ScanQrScreen& scan) { return scan.qrController->decoding() && scan.mode2dQrController->decoding(); }
bool BothArmed(ScanQrScreen& scan) { return !scan.qrController->decoding() && !scan.mode2dQrController->decoding(); }

// Names of all visible panels are joined, and the trailing space is cut off. If two were up at
// once the result would be, say, "start restart", which matches no expected value, so the
// comparison also proves that the other panels are hidden.
std::string ActivePanel(ScanQrScreen& scan) {
  std::string panels;
  if (scan.startGameInfo->activeSelf()) panels += "start ";
  if (scan.inProgressGameInfo->activeSelf()) panels += "in-progress ";
  if (scan.restartGameInfo->activeSelf()) panels += "restart ";
  return panels.empty() ? "none" : panels.substr(0, panels.size() - 1);
}

/* ---- the game flow, every state and kind of code ---- */

enum class Opens { Nothing, Encounter };
// How long the decoders stay silent after the announcement. Never means that they are still silent
// after the 8 s the test waits, longer than the longest delay of 7 s.
enum class Rearm { Now, After5s, After7s, Never };
enum class Timer { Untouched, Started };

// One row of the flow table, played once on a phone with AR and once without. The animal and the
// location are compared only when an encounter opens; other rows fill them with none and noLoc.
struct FlowCase {
  const char* what;
  Marks marks;  // stored before the screen opens
  std::string text;
  std::string language;
  const char* panel;  // the info panel on screen
  Opens opens;
  Animal animal;            // handed on, when an encounter opens
  QrCodeLocation location;  // handed on, when an encounter opens
  Timer timer;
  bool wipes;               // the previous game's marks, timestamps and sent flag go
  bool alreadyCollected;    // clip and bubble
  Rearm rearm;
};

const Marks kFresh = {};
// A start time without any animal. The rows expect the start panel here, so a stored start alone
// does not count as a game in progress.
const Marks kLeftTheWhale = {{kStartKey, std::to_string(kOldStartMs)}};
// The key is the animal's name and the value is the place it was taken. A start time plus the
// whale is what the rows treat as a game in progress.
const Marks kPlaying = {{"BlueWhale", "Labyrinth"}, {kStartKey, std::to_string(kOldStartMs)}};
const Marks kPlayingWithSeal = {{"BlueWhale", "Labyrinth"}, {"Seal", "Labyrinth"},
                                {kStartKey, std::to_string(kOldStartMs)}};
// A finished game has the whale with its mother and a finish time, here one minute after the
// start. The sent flag must vanish on a restart, while the info-viewed entry must survive it, so
// both are stored.
const Marks kFinished = {{"BlueWhale", "Labyrinth"},     {"Seal", "Home"},
                         {"BlueWhaleWithMom", "Labyrinth"}, {"None", ""},
                         {kStartKey, std::to_string(kOldStartMs)}, {kFinishKey, std::to_string(kOldStartMs + 60'000)},
                         {kSentKey, ""},                 {kInfoViewedKey, "1"}};

// The table is built on the first call and shared afterwards. The enumerators are brought in by
// name to keep the rows short, which requires that the three enums have no enumerator name in
// common.
const std::vector<FlowCase>& FlowCases() {
  using enum Opens;
  using enum Rearm;
  using enum Timer;
  const auto none = Animal::None;
  const auto noLoc = QrCodeLocation::None;
  static const std::vector<FlowCase> cases = {
      // ReadyToStart
      {"fresh: not a code", kFresh, "hello sea", "English", "start", Nothing, none, noLoc, Untouched, false, false, Now},
      {"fresh: maze start code", kFresh, Code(QrNames::LAB_START_GAME_QR_CODE), "English", "start", Encounter,
       Animal::BlueWhale, QrCodeLocation::Labyrinth, Started, false, false, Never},
      {"fresh: home start code", kFresh, Code(QrNames::HOME_START_GAME_QR_CODE), "Polish", "start", Encounter,
       Animal::BlueWhale, QrCodeLocation::Home, Started, false, false, Never},
      {"fresh: an animal code", kFresh, Code(QrNames::LAB_SEAL_QR_CODE), "English", "start", Nothing, none, noLoc,
       Untouched, false, false, Now},
      {"fresh: the end code", kFresh, Code(QrNames::HOME_END_GAME_QR_CODE), "English", "start", Nothing, none, noLoc,
       Untouched, false, false, Now},
      {"whale left untaken: the start code again takes a new start", kLeftTheWhale,
       Code(QrNames::LAB_START_GAME_QR_CODE), "English", "start", Encounter, Animal::BlueWhale,
       QrCodeLocation::Labyrinth, Started, false, false, Never},
      // InProgress
      {"playing: not a code", kPlaying, "https://example.org", "English", "in-progress", Nothing, none, noLoc,
       Untouched, false, false, Now},
      {"playing: the start code is already collected", kPlaying, Code(QrNames::LAB_START_GAME_QR_CODE), "English",
       "in-progress", Nothing, none, noLoc, Untouched, false, true, After7s},
      {"playing: a new animal from the home set in a maze game", kPlaying, Code(QrNames::HOME_SEAL_QR_CODE), "English",
       "in-progress", Encounter, Animal::Seal, QrCodeLocation::Home, Untouched, false, false, Never},
      {"playing: an animal already taken", kPlayingWithSeal, Code(QrNames::LAB_SEAL_QR_CODE), "Polish", "in-progress",
       Nothing, none, noLoc, Untouched, false, true, After7s},
      {"playing: the end code right after the whale", kPlaying, Code(QrNames::LAB_END_GAME_QR_CODE), "English",
       "in-progress", Encounter, Animal::BlueWhaleWithMom, QrCodeLocation::Labyrinth, Untouched, false, false, Never},
      // Finished
      {"finished: not a code", kFinished, "LAB_START_GAME", "English", "restart", Nothing, none, noLoc, Untouched,
       false, false, Now},
      {"finished: the maze start code starts anew", kFinished, Code(QrNames::LAB_START_GAME_QR_CODE), "English",
       "restart", Encounter, Animal::BlueWhale, QrCodeLocation::Labyrinth, Started, true, false, Never},
      {"finished: the home start code starts anew", kFinished, Code(QrNames::HOME_START_GAME_QR_CODE), "Polish",
       "restart", Encounter, Animal::BlueWhale, QrCodeLocation::Home, Started, true, false, Never},
      {"finished: an animal code waits 5 s", kFinished, Code(QrNames::HOME_DOLPHIN_QR_CODE), "English", "restart",
       Nothing, none, noLoc, Untouched, false, false, After5s},
      {"finished: the end code waits 5 s", kFinished, Code(QrNames::LAB_END_GAME_QR_CODE), "English", "restart",
       Nothing, none, noLoc, Untouched, false, false, After5s},
  };
  return cases;
}

TEST(ScanQrScreenFlow, EveryStateAndKindOfCode) {
  for (bool arSupported : {true, false}) {
    for (const FlowCase& c : FlowCases()) {
      SCOPED_TRACE(std::string(c.what) + (arSupported ? " (AR)" : " (2D)"));
      // A new world for each row and phone type, so stored marks, sounds and log entries cannot
      // leak from one case into the next.
      ScanWorld world({.arSupported = arSupported, .language = c.language, .prefs = c.marks});
      ScanQrScreen& scan = world.OpenAndAnswered();
      EXPECT_EQ(ActivePanel(scan), c.panel);

      // Silencing the decoders first gives the re-arming checks their meaning. Decoders that were
      // armed all along would pass the Now case even if the screen had reset nothing.
      LatchDecoders(scan);
      // The clock moves on only after opening, so a start time equal to this value must have been
      // written by the announcement below.
      world.clock().SetNowMs(kScannedAtMs);
      // Drops whatever was played while opening; the counts below then belong to this announcement
      // alone.
      world.audio->Clear();
      scan.QrScanFinished(c.text);

      // What the announcement itself did to the store, before any encounter runs.
      auto& prefs = world.prefs();
      if (c.timer == Timer::Started) {
        EXPECT_EQ(prefs.GetString(kStartKey), std::to_string(kScannedAtMs));
      } else {
        // Untouched covers two situations: a missing start time must stay missing, and an old one
        // must keep its exact value.
        const bool hadStart =
            std::any_of(c.marks.begin(), c.marks.end(), [](const auto& m) { return m.first == kStartKey; });
        EXPECT_EQ(prefs.HasKey(kStartKey), hadStart);
        if (hadStart) {
          EXPECT_EQ(prefs.GetString(kStartKey), std::to_string(kOldStartMs));
        }
      }
      if (c.wipes) {
        // Checks both the store and the map behind it. Removing the keys only in memory would pass
        // the first check, but the old animals would be back at the next start-up.
        for (Animal a : AllAnimals) {
          EXPECT_FALSE(prefs.HasKey(ToString(a))) << ToString(a);
          EXPECT_FALSE(world.disk->contains(ToString(a))) << ToString(a) << " wiped but not saved";
        }
        EXPECT_FALSE(prefs.HasKey(kSentKey));
        EXPECT_FALSE(prefs.HasKey(kFinishKey));
        EXPECT_EQ(prefs.GetString(kInfoViewedKey), "1") << "only the game's own entries go";
      } else {
        for (const auto& [key, value] : c.marks) {
          // The start time was checked above and is rewritten when a timer starts, so comparing it
          // with the stored mark would fail in a correct run, such as the whale left untaken.
          if (key == kStartKey) continue;
          EXPECT_TRUE(prefs.HasKey(key)) << key;
          EXPECT_EQ(prefs.GetString(key), value) << key;
        }
      }

      // Clip and bubble.
      const std::string clip = "AlreadyCollected_" + c.language;
      // Counting the clip of the other language as well catches a screen that plays both, or one
      // that ignores the language setting.
      const std::string otherClip = std::string("AlreadyCollected_") + (c.language == "Polish" ? "English" : "Polish");
      EXPECT_EQ(world.audio->Count(clip), c.alreadyCollected ? 1 : 0);
      EXPECT_EQ(world.audio->Count(otherClip), 0);
      if (c.alreadyCollected) {
        const engine::PlayedClip* played = world.audio->Last(clip);
        ASSERT_NE(played, nullptr);
        EXPECT_TRUE(played->oneShot);
        EXPECT_EQ(played->source, scan.gameAudio->object().name());
      }
      WhaleBubbleController& bubble = *scan.whaleBubbleController;
      EXPECT_EQ(bubble.isBubbleShowing(), c.alreadyCollected);
      EXPECT_EQ(bubble.isChatShowing(), c.alreadyCollected);
      if (c.alreadyCollected) {
        EXPECT_EQ(bubble.localize->term, scan.alreadyCollectedTerm);
      }

      // Re-arming.
      switch (c.rearm) {
        case Rearm::Now: EXPECT_TRUE(BothArmed(scan)) << "re-armed during the announcement"; break;
        case Rearm::Never:
          // No delayed reset may be pending once an encounter has opened. Eight seconds outlast
          // both the 5 s and the 7 s delay, so a stray one would show up here.
          world.Run(8);
          EXPECT_TRUE(BothLatched(scan)) << "an opened encounter leaves the decoders silent";
          break;
        case Rearm::After5s:
        case Rearm::After7s: {
          const double wait = c.rearm == Rearm::After5s ? 5 : 7;
          EXPECT_TRUE(BothLatched(scan));
          // Brackets the deadline from both sides. For 5 s the first check falls at 4.96875 s,
          // where the decoders must be silent, and the second at 5.015625 s, where they must be
          // armed.
          world.Run(wait - 2 * kFrame);
          EXPECT_TRUE(BothLatched(scan)) << "silent until " << wait << " s have passed";
          world.Run(3 * kFrame);
          EXPECT_TRUE(BothArmed(scan)) << "re-armed " << wait << " s after the announcement";
          break;
        }
      }

      // The screen asked for (steps frames if it was not asked yet).
      if (c.rearm != Rearm::Never) world.Run(0.5);
      if (c.opens == Opens::Encounter) {
        if (arSupported) {
          EXPECT_TRUE(Showing<SeeInArScreen>());
        } else {
          EXPECT_TRUE(Showing<SeeIn2dScreen>());
        }
        auto bag = ScreenManager::Instance()->GetSharedData();
        ASSERT_NE(bag, nullptr);
        // The exact count makes sure that nothing besides the animal and the location is handed
        // on. The defaults below are None, so a missing entry cannot pass for a real one.
        EXPECT_EQ(bag->Count(), 2u);
        EXPECT_EQ(bag->GetObject<Animal>(SharedDataKeys::ScannedAnimal, Animal::None), c.animal);
        EXPECT_EQ(bag->GetObject<QrCodeLocation>(SharedDataKeys::QrScannedLocation, QrCodeLocation::None),
                  c.location);
      } else {
        EXPECT_TRUE(Showing<ScanQrScreen>());
        EXPECT_EQ(ActivePanel(scan), c.panel);
      }
      EXPECT_EQ(world.log.CountLevel(engine::LogLevel::Error), 0);
    }
  }
}

// The finished game holds two collectable animals (the whale and the seal):
// the new game must not start with their 20 points.
TEST(ScanQrScreenFlow, ARestartRecountsTheScoreTheNewGameShows) {
  // Runs without AR because the score is read from the text of the 2D encounter screen.
  ScanWorld world({.arSupported = false, .prefs = kFinished});
  ScanQrScreen& scan = world.OpenAndAnswered();
  ASSERT_EQ(scan.currentGameState(), GameState::Finished);
  world.clock().SetNowMs(kScannedAtMs);
  scan.QrScanFinished(Code(QrNames::LAB_START_GAME_QR_CODE));
  for (int i = 0; i < 200 && !Showing<SeeIn2dScreen>(); ++i) world.rt().Step(kFrame);
  ASSERT_TRUE(Showing<SeeIn2dScreen>());
  auto* encounter = dynamic_cast<SeeIn2dScreen*>(ScreenManager::Instance()->ActiveScreen());

  // Two minutes into the new game, the whale not taken yet: 150 - 2.
  world.clock().AdvanceMs(2 * 60'000 + 500);
  // The displayed text is refreshed by the running game, so frames have to pass between moving the
  // clock and reading it.
  world.Run(1.5);
  EXPECT_EQ(ScoreManager::Instance()->GetCurrentScore(), 148);
  EXPECT_EQ(encounter->scoreText->text, "148") << "what the encounter shows";
}

TEST(ScanQrScreenFlow, TheAlreadyCollectedChatClosesAfter4Point4Seconds) {
  ScanWorld world({.prefs = kPlayingWithSeal});
  ScanQrScreen& scan = world.OpenAndAnswered();
  // The seal was stored from the maze set and this code is from the home set. It is refused all
  // the same, because the animal decides and not the place.
  scan.QrScanFinished(Code(QrNames::HOME_SEAL_QR_CODE));
  WhaleBubbleController& bubble = *scan.whaleBubbleController;
  // First check at about 4.37 s, the second at about 4.42 s, one on each side of the 4.4 s limit.
  world.Run(4.4 - 2 * kFrame);
  EXPECT_TRUE(bubble.isChatShowing());
  world.Run(3 * kFrame);
  EXPECT_FALSE(bubble.isChatShowing());
  EXPECT_TRUE(bubble.isBubbleShowing()) << "the whale stays; only its chat closes";
}

TEST(ScanQrScreenFlow, AGameStateThatWasNeverDerivedRefusesEveryCodeOfTheGame) {
  // The AR scene loaded with another screen: the scan screen never became active.
  ScanWorld world({});
  // Both screens are in the same scene, so the scan screen's object exists without having been
  // activated, and its game state is still None.
  ScreenManager::Instance()->ShowScreen<SeeIn2dScreen>("chryste_panie");
  world.Run(0.5);
  // The argument makes the search include inactive objects; without it the scan screen would not
  // be found here.
  auto* scan = world.rt().FindObjectOfType<ScanQrScreen>(true);
  ASSERT_NE(scan, nullptr);
  ASSERT_FALSE(scan->isActiveAndEnabled());
  ASSERT_EQ(scan->currentGameState(), GameState::None);

  for (std::string_view code : {QrNames::LAB_START_GAME_QR_CODE, QrNames::HOME_SEAL_QR_CODE, QrNames::LAB_END_GAME_QR_CODE}) {
    SCOPED_TRACE(std::string(code));
    // Caught by hand because the message is examined too: it has to contain both the text and the
    // name of the field. The explicit failure covers the case that nothing is thrown.
    try {
      scan->QrScanFinished(std::string(code));
      ADD_FAILURE() << "no error raised";
    } catch (const std::out_of_range& e) {
      EXPECT_NE(std::string(e.what()).find("GameState is not set!"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("_currentGameState"), std::string::npos) << e.what();
    }
  }
  // Not a code of the game: re-armed before the state matters.
  LatchDecoders(*scan);
  EXPECT_NO_THROW(scan->QrScanFinished("no code at all"));
  EXPECT_TRUE(BothArmed(*scan));
}

/* ---- becoming active: panels, start clip, AR or device camera ---- */

TEST(ScanQrScreenOpening, AFreshInstallShowsTheStartPanelAndSpeaksTheStartClipOneSecondLater) {
  for (const char* language : {"English", "Polish"}) {
    SCOPED_TRACE(language);
    ScanWorld world({.language = language});
    ScanQrScreen& scan = world.OpenScanScreen();
    EXPECT_EQ(scan.currentGameState(), GameState::ReadyToStart);
    EXPECT_EQ(ActivePanel(scan), "start");
    const std::string clip = std::string("ScanTheStartCode_") + language;
    // The clip is due 1 s after activation. It must be missing at 0.96875 s and present exactly
    // once at 1.015625 s.
    world.Run(1 - 2 * kFrame);
    EXPECT_EQ(world.audio->Count(clip), 0) << "not before a second has passed";
    world.Run(3 * kFrame);
    ASSERT_EQ(world.audio->Count(clip), 1);
    const engine::PlayedClip* played = world.audio->Last(clip);
    EXPECT_TRUE(played->oneShot);
    EXPECT_EQ(played->source, scan.gameAudio->object().name());
    // Half a frame is about 0.008 s, less than the distance between two frames, so only a clip
    // started in the very frame that completes the second is accepted.
    EXPECT_NEAR(played->startTime - world.activatedAt, 1.0, kFrame / 2);
    // The background music is one of the authored candidates.
    ASSERT_NE(scan.backgroundAudio->clip, nullptr);
    // The choice among the candidates is left open: the clip only has to be one of them, so the
    // test does not depend on which one is picked.
    bool known = false;
    for (const auto& candidate : scan.backgroundClips) known = known || candidate == scan.backgroundAudio->clip;
    EXPECT_TRUE(known);
  }
}

TEST(ScanQrScreenOpening, LeavingWithinTheFirstSecondKeepsTheStartClipSilent) {
  ScanWorld world({});
  ScanQrScreen& scan = world.OpenScanScreen();
  world.Run(0.5);
  scan.object().SetActive(false);
  // Runs on to 2.5 s after opening, well beyond the moment the clip was due, so a delayed start
  // that outlived the screen would be heard.
  world.Run(2);
  EXPECT_EQ(world.audio->Count("ScanTheStartCode_English"), 0);
}

TEST(ScanQrScreenOpening, OnlyTheCameraThatFitsThePhoneIsSwitchedOn) {
  for (bool arSupported : {true, false}) {
    SCOPED_TRACE(arSupported ? "AR" : "2D");
    ScanWorld world({.arSupported = arSupported});
    ScanQrScreen& scan = world.OpenScanScreen();
    // Nothing is switched on until the answer comes.
    ASSERT_FALSE(scan.isArSupported().has_value());
    EXPECT_FALSE(scan.arSession->enabled());
    EXPECT_FALSE(scan.arSessionOrigin->enabled());
    EXPECT_FALSE(scan.mode2dQrController->enabled());
    EXPECT_FALSE(scan.mode2dDeviceCameraController->activeSelf());
    EXPECT_FALSE(scan.mode2dQrCameraPreview->activeSelf());

    // The screen is already known to the world, so this call only steps on until the answer is in;
    // the reference taken above stays valid.
    world.OpenAndAnswered();
    // Compares an optional with a bool. An empty optional equals neither true nor false, so a
    // missing answer fails in both rounds.
    EXPECT_EQ(scan.isArSupported(), arSupported);
    EXPECT_EQ(scan.arSession->enabled(), arSupported);
    EXPECT_EQ(scan.arSessionOrigin->enabled(), arSupported);
    EXPECT_EQ(scan.mode2dQrController->enabled(), !arSupported);
    EXPECT_EQ(scan.mode2dDeviceCameraController->activeSelf(), !arSupported);
    EXPECT_EQ(scan.mode2dQrCameraPreview->activeSelf(), !arSupported);
  }
}

TEST(ScanQrScreenOpening, ACodeBeforeTheArAnswerOpensNothing) {
  ScanWorld world({});
  ScanQrScreen& scan = world.OpenScanScreen();
  ASSERT_FALSE(scan.isArSupported().has_value());
  LatchDecoders(scan);
  scan.QrScanFinished(Code(QrNames::LAB_START_GAME_QR_CODE));
  // Here the missing answer is reported in the log and not thrown, unlike the game state that was
  // never set.
  EXPECT_TRUE(world.log.Contains(engine::LogLevel::Error, "_isSupported is not set!"));
  world.Run(1);
  EXPECT_TRUE(Showing<ScanQrScreen>());
  // The code was recognised but no encounter could open, and no re-arming is scheduled either. A
  // text that is not a code of the game would have re-armed the decoders at once.
  EXPECT_TRUE(BothLatched(scan)) << "the decoders stay silent";
}

TEST(ScanQrScreenOpening, LeavingWhileTheAlreadyCollectedErrorShowsHidesTheBubbleAtOnce) {
  ScanWorld world({.prefs = kPlaying});
  ScanQrScreen& scan = world.OpenAndAnswered();
  scan.QrScanFinished(Code(QrNames::LAB_START_GAME_QR_CODE));
  // One second is well inside the 4.4 s of the chat and the 7 s before re-arming, so nothing timed
  // can have closed the bubble yet.
  world.Run(1);
  WhaleBubbleController& bubble = *scan.whaleBubbleController;
  ASSERT_TRUE(bubble.isBubbleShowing()) << "still up a second into the error";

  // No frame is stepped between this call and the check, so hiding must happen while the screen is
  // being deactivated.
  scan.object().SetActive(false);
  EXPECT_FALSE(bubble.isBubbleShowing()) << "hidden in the same call, not by its delayed close";
}

/* ---- real codes through the cameras ---- */

TEST(ScanQrScreenCameras, ThePrintedStartCodeIsReadByTheCameraThatFitsThePhone) {
  for (bool arSupported : {true, false}) {
    SCOPED_TRACE(arSupported ? "AR camera" : "device camera");
    ScanWorld world({.arSupported = arSupported});
    world.OpenAndAnswered();
    world.clock().SetNowMs(kScannedAtMs);
    const std::string code = Code(QrNames::LAB_START_GAME_QR_CODE);
    // Each phone gets the code only through its own camera: a card in the simulated AR world or a
    // picture in the device feed.
    if (arSupported) {
      platform::ar::SimulatedWorld::Of(world.rt()).ShowCardInFront(code, 0.45f, 0.2f);
    } else {
      world.feed->Show(code);
    }
    // Stops as soon as the scan screen is left, after at most 300 frames, about 4.7 s. Waiting for
    // the jobs in each round lets background decoding finish before the next frame, so the result
    // does not depend on the speed of the machine.
    for (int i = 0; i < 300 && Showing<ScanQrScreen>(); ++i) {
      world.rt().Step(kFrame);
      world.rt().WaitForJobs();
    }
    if (arSupported) {
      EXPECT_TRUE(Showing<SeeInArScreen>());
    } else {
      EXPECT_TRUE(Showing<SeeIn2dScreen>());
    }
    // A start time equal to the scan time shows that the code read by the camera went through the
    // same handling as a text passed to QrScanFinished directly.
    EXPECT_EQ(world.prefs().GetString(kStartKey), std::to_string(kScannedAtMs));
  }
}

TEST(ScanQrScreenCameras, AnAnimalTakenBeforeIsRefusedOnceEverySevenSecondsWhileItStaysInView) {
  ScanWorld world({.prefs = kPlayingWithSeal});
  ScanQrScreen& scan = world.OpenAndAnswered();
  int announced = 0;
  // Added beside the screen's own handling, so it counts how often the decoder announces a text
  // without changing what the screen does with it.
  scan.qrController->onQRScanFinished.AddListener([&](const std::string&) { ++announced; });
  platform::ar::SimulatedWorld::Of(world.rt()).ShowCardInFront(Code(QrNames::LAB_SEAL_QR_CODE), 0.45f, 0.2f);

  // Used in place of Run because the jobs must be waited for after each single frame. Otherwise
  // many frames could pass before a picture is decoded, and the times below would shift.
  auto runFor = [&](double seconds) {
    const double until = world.rt().time().unscaledTime + seconds;
    while (world.rt().time().unscaledTime < until) {
      world.rt().Step(kFrame);
      world.rt().WaitForJobs();
    }
  };
  runFor(1.5);
  ASSERT_EQ(announced, 1);
  EXPECT_EQ(world.audio->Count("AlreadyCollected_English"), 1);
  // Now at 6.5 s in total. Even a read in the very first frame would not be re-armed before 7 s,
  // so the count must still be one.
  runFor(5);
  EXPECT_EQ(announced, 1) << "silent until re-armed";
  // Now at 8 s. A first read at 0.5 s, for example, re-arms at 7.5 s, which leaves half a second
  // to read the card again but far too little for a third announcement.
  runFor(1.5);
  EXPECT_EQ(announced, 2) << "read again once re-armed after 7 s";
  EXPECT_EQ(world.audio->Count("AlreadyCollected_English"), 2);
  EXPECT_TRUE(Showing<ScanQrScreen>());
}

}  // namespace
