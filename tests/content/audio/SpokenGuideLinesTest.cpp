// Every line the guide whale says aloud ends before its balloon closes, in
// both languages. The balloon's time is measured on the real game, from the
// moment the clip starts to the moment the balloon starts to close (or goes
// with its scene), and the speech is measured in the built clip: up to its
// last audible sample.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "content/Game.h"
#include "content/audio/AudioClips.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecorderOutput.h"
#include "engine/core/Ref.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "game/animals/AnimalExtension.h"
#include "game/animals/AudioClipNames.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/encounter/WhaleBubbleController.h"
#include "game/qr/QrNames.h"
#include "game/qr/ScanQrScreen.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "platform/ar/SimulatedDevice.h"

using namespace kelvorn;
using engine::Runtime;

namespace {

constexpr double kFrame = 1.0 / 64;

platform::ar::SimulatedDevice PhoneWithoutAr() {
  platform::ar::SimulatedDevice d;
  d.availability = platform::ar::DeviceAvailability::Unsupported;
  d.checkFrames = 1;
  return d;
}

// Seconds from the clip's start to its last sample above -40 dBFS.
double SpeechLength(const engine::AudioClip& clip) {
  for (std::size_t i = clip.frames(); i-- > 0;)
    if (std::abs(clip.Sample(i, 0)) > 0.01f) return double(i + 1) / clip.sampleRate();
  return 0;
}

// The real game on a phone without AR in one language, its sounds recorded.
struct Game {
  platform::ar::ScopedSimulatedDevice device{PhoneWithoutAr()};
  std::shared_ptr<engine::RecorderOutput> audio = std::make_shared<engine::RecorderOutput>();
  std::string language;
  content::GameSession session;
  Runtime& rt;

  explicit Game(std::string lang) : language(std::move(lang)), session(Options()), rt(session.runtime()) {
    rt.RunFor(0.1, kFrame);
  }
  content::GameSession::Options Options() {
    content::GameSession::Options o;
    o.language = language;
    o.beforeFirstScene = [this](Runtime& r) { engine::AudioSystem::Of(r).SetOutput(audio); };
    return o;
  }

  template <typename T>
  T* StepUntilShowing() {
    for (int i = 0; i < 128; ++i) {
      rt.Step(kFrame);
      if (auto* s = dynamic_cast<T*>(ScreenManager::Instance()->ActiveScreen())) return s;
    }
    return nullptr;
  }

  // Steps until the balloon starts to close or leaves with its scene.
  double BalloonCloses(engine::Ref<WhaleBubbleController> bubble, double maxSeconds = 20) {
    const double end = rt.time().unscaledTime + maxSeconds;
    while (rt.time().unscaledTime < end) {
      rt.Step(kFrame);
      if (!bubble || !bubble->isChatShowing() || !bubble->object().activeInHierarchy())
        return rt.time().unscaledTime;
    }
    return end;
  }
};

struct Line {
  std::string what;  // the moment the line is said
  std::string term;
  std::string clip;  // clip-name format
  double clipStart = -1, balloonCloses = -1;
};

// Checks one measured line against its built clip.
void ExpectSpokenInTime(const Line& line, const std::string& language) {
  const std::string path = AudioClipNames::ClipPath(line.clip, language);
  auto clip = engine::Resources::LoadAudioClip(path);
  ASSERT_TRUE(clip) << path;
  ASSERT_GE(line.clipStart, 0) << path << " was not played at " << line.what;
  const double window = line.balloonCloses - line.clipStart;
  const double speech = SpeechLength(*clip);
  EXPECT_GT(speech, 0.3) << path << " says something";
  EXPECT_LE(speech, window + kFrame) << line.what << ": " << path << " speaks " << speech << " s but its balloon closes "
                                     << window << " s after the clip starts. The " << language << " text of "
                                     << line.term << " is too long to be said in that time.";
}

class SpokenGuideLines : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { engine::Resources::SetAssetRoot({}); }
  void TearDown() override { engine::Resources::ClearCache(); }
};

TEST_P(SpokenGuideLines, EveryAnimalsGreetingEndsBeforeItsBalloonCloses) {
  const std::string language = GetParam();
  for (const auto& [animal, format] : AudioClipNames::AnimalToClipName()) {
    SCOPED_TRACE(ToString(animal));
    Game g(language);
    auto bag = std::make_shared<SharedData>();
    bag->Put(SharedDataKeys::ScannedAnimal, animal);
    bag->Put(SharedDataKeys::QrScannedLocation, QrCodeLocation::Home);
    ScreenManager::Instance()->ShowScreen<SeeIn2dScreen>(SceneNames::ArScene, bag, false, false);
    auto* screen = g.StepUntilShowing<SeeIn2dScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->whaleBubbleController->isChatShowing());

    Line line{"meeting " + ToString(animal), *AnimalExtension::GetCollectLocalizedTerm(animal), std::string(format)};
    line.balloonCloses = g.BalloonCloses(screen->whaleBubbleController);
    if (const auto* played = g.audio->Last(AudioClipNames::Format(format, language))) line.clipStart = played->startTime;
    ExpectSpokenInTime(line, language);
  }
}

TEST_P(SpokenGuideLines, EveryCheerEndsBeforeItsBalloonGoes) {
  const std::string language = GetParam();
  Game g(language);
  auto bag = std::make_shared<SharedData>();
  bag->Put(SharedDataKeys::ScannedAnimal, Animal::Jellyfish);
  bag->Put(SharedDataKeys::QrScannedLocation, QrCodeLocation::Home);
  ScreenManager::Instance()->ShowScreen<SeeIn2dScreen>(SceneNames::ArScene, bag, false, false);
  auto* screen = g.StepUntilShowing<SeeIn2dScreen>();
  ASSERT_NE(screen, nullptr);
  g.rt.RunFor(5, kFrame);  // the greeting is over; Take is shown
  screen->takeBtn->Click();

  // Whichever cheer comes, it has the same time; the animal screen that
  // follows takes the balloon away with its scene.
  engine::Ref<WhaleBubbleController> bubble = screen->whaleBubbleController;
  const engine::PlayedClip* cheer = nullptr;
  std::vector<std::string> cheerClips;
  for (const auto& [c, format] : AudioClipNames::CheersToClipNameMapper())
    cheerClips.push_back(AudioClipNames::Format(format, language));
  for (int i = 0; i < 128 && !cheer; ++i) {
    g.rt.Step(kFrame);
    for (const auto& name : cheerClips)
      if (g.audio->Last(name)) cheer = g.audio->Last(name);
  }
  ASSERT_NE(cheer, nullptr) << "no cheer after Take";
  ASSERT_TRUE(bubble->isChatShowing());
  const double start = cheer->startTime;
  const double closes = g.BalloonCloses(bubble);
  for (const auto& [c, format] : AudioClipNames::CheersToClipNameMapper()) {
    Line line{"the cheer after Take", "", std::string(format), start, closes};
    ExpectSpokenInTime(line, language);
  }
}

TEST_P(SpokenGuideLines, TheAlreadyCollectedLineEndsBeforeItsBalloonCloses) {
  const std::string language = GetParam();
  Game g(language);
  auto& prefs = g.rt.prefs();
  prefs.SetString(ToString(Animal::BlueWhale), "");  // a game in progress
  prefs.SetString(ToString(Animal::Jellyfish), "");
  prefs.Save();
  ScreenManager::Instance()->ShowScreen<ScanQrScreen>(SceneNames::ArScene);
  auto* scan = g.StepUntilShowing<ScanQrScreen>();
  ASSERT_NE(scan, nullptr);
  g.rt.RunFor(0.5, kFrame);
  scan->QrScanFinished(std::string(QrNames::HOME_JELLYFISH_QR_CODE));
  ASSERT_TRUE(scan->whaleBubbleController->isChatShowing());

  Line line{"scanning a collected animal", scan->alreadyCollectedTerm, std::string(AudioClipNames::AlreadyCollected)};
  line.balloonCloses = g.BalloonCloses(scan->whaleBubbleController);
  if (const auto* played = g.audio->Last(AudioClipNames::Format(AudioClipNames::AlreadyCollected, language)))
    line.clipStart = played->startTime;
  ExpectSpokenInTime(line, language);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SpokenGuideLines, ::testing::Values("Polish", "English"));

}  // namespace
