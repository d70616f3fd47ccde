/*
 * Runs the encounter with one scanned animal, from the screen manager's shared data to the animal
 * screen or back to the menu. ReadSharedData has to come first, because the later steps depend on
 * the animal, location and collected mark it reads. Each listener added on entry is kept as a
 * token with a flag, and StopEncounter removes only those whose flag is set. Take marks the
 * animal, updates the score and opens the animal screen, either directly or at the end of a cheer
 * routine.
 */
#include "game/encounter/EncounterScreen.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "game/animals/AnimalExtension.h"
#include "game/animals/AnimalScreenController.h"
#include "game/animals/AudioClipNames.h"
#include "game/animals/Cheers.h"
#include "game/animals/CheersExtension.h"
#include "game/animals/InventoryScreenController.h"
#include "game/animals/MainScreenController.h"
#include "game/animals/ResourcesDirectories.h"
#include "game/encounter/WhaleBubbleController.h"
#include "game/progress/GameProgress.h"
#include "game/progress/PlayTimeManager.h"
#include "game/progress/ScoreManager.h"
#include "game/progress/TimerUtils.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TopBarScript.h"
#include "platform/l10n/Localization.h"

namespace kelvorn {
namespace {

// The language is read on each call, so a clip requested after a language change gets the new
// language's path.
std::string ClipPath(std::string_view format) {
  return ResourcesDirectories::Join(
      ResourcesDirectories::AUDIO,
      AudioClipNames::Format(format, platform::l10n::Localization::Current().CurrentLanguage()));
}

}  // namespace

// An instance may be null, so the methods below check before using one. An overriding Awake must
// call this one, or ReadSharedData finds no screen manager and fails.
void EncounterScreen::Awake() {
  _screenManager = engine::Ref<kelvorn::ScreenManager>(kelvorn::ScreenManager::Instance());
  _playTimeManager = engine::Ref<PlayTimeManager>(PlayTimeManager::Instance());
  _scoreManager = engine::Ref<ScoreManager>(ScoreManager::Instance());
}

bool EncounterScreen::ReadSharedData() {
  auto shared = _screenManager ? _screenManager->GetSharedData() : nullptr;
  if (!shared) {
    engine::LogError("Missing info about scanned animal (shared data is empty).");
    return false;
  }
  if (topBar) {
    _backToken = topBar->BackButtonOnClick().AddListener([this] { BackOnClick(); });
    _backListening = true;
  }
  // None is the fallback for a missing animal or location. A None location later stops both the
  // automatic collection and Take.
  _animal = shared->GetObject<Animal>(SharedDataKeys::ScannedAnimal, Animal::None);
  _isCollected = GameProgress::IsCollected(runtime().prefs(), _animal);
  // The mark picks the folder: an uncollected BlueWhale gets INTERACTED joined with its name, a
  // collected one IDLE. Collecting during the encounter changes neither this path nor
  // _isCollected.
  _animalTemplateToBePlacedOn = ResourcesDirectories::Join(
      _isCollected ? ResourcesDirectories::IDLE : ResourcesDirectories::INTERACTED, ToString(_animal));
  _scannedLocation = shared->GetObject<QrCodeLocation>(SharedDataKeys::QrScannedLocation, QrCodeLocation::None);
  return true;
}

void EncounterScreen::ListenToTake() {
  if (!takeBtn) return;
  _takeToken = takeBtn->onClick.AddListener([this] { TakeOnClick(); });
  _takeListening = true;
}

// The texts are filled at once because the events would leave them stale until the next tick or
// score change. The listeners are added even when a text is missing; the handlers check for it
// again.
void EncounterScreen::ShowTimerAndScore() {
  if (_playTimeManager) {
    if (timerText) timerText->text = TimerUtils::MillisecondsToString(_playTimeManager->GetCurrentPlayTimeInMs());
    _tickToken = _playTimeManager->TimerTick.AddListener([this](std::int64_t t) { OnTimerTick(t); });
    _tickListening = true;
  }
  if (_scoreManager) {
    if (scoreText) scoreText->text = std::to_string(_scoreManager->GetCurrentScore());
    _scoreToken = _scoreManager->ScoreChanged.AddListener([this](std::int32_t s) { OnScoreChanged(s); });
    _scoreListening = true;
  }
}

// Also works after a failed entry or when called twice: an unset flag skips its removal, and flags
// and tokens are cleared together. _isCollected and _scannedLocation keep their values until the
// next successful ReadSharedData.
void EncounterScreen::StopEncounter() {
  if (_backListening && topBar) topBar->BackButtonOnClick().RemoveListener(_backToken);
  if (_takeListening && takeBtn) takeBtn->onClick.RemoveListener(_takeToken);
  if (_tickListening && _playTimeManager) _playTimeManager->TimerTick.RemoveListener(_tickToken);
  if (_scoreListening && _scoreManager) _scoreManager->ScoreChanged.RemoveListener(_scoreToken);
  _backListening = _takeListening = _tickListening = _scoreListening = false;
  _backToken = _takeToken = _tickToken = _scoreToken = 0;
  _animalTemplateToBePlacedOn.clear();
  _placedItem.reset();
  _animal = Animal::None;
}

void EncounterScreen::CollectAutomaticallyIfCan() {
  if (_scannedLocation == QrCodeLocation::None) {
    engine::LogError("_scannedLocation cannot be None.");
    return;
  }
  // Only this animal is collected without Take. ReadSharedData has already read _isCollected, so
  // on a first visit it stays false and the animal still gets its chat.
  if (_animal != Animal::BlueWhaleWithMom) return;
  if (_playTimeManager) _playTimeManager->StopTimer();
  GameProgress::MarkCollected(runtime().prefs(), Animal::BlueWhaleWithMom, _scannedLocation);
}

engine::Routine EncounterScreen::ShowBubbleWithAnimalChat() {
  if (whaleBubbleController)
    whaleBubbleController->ShowBubbleAndChat(AnimalExtension::GetCollectLocalizedTerm(_animal), 4.4f);
  // Loaded before the wait, so the sound can start as soon as the 0.7 seconds are over.
  engine::AudioClipPtr clip;
  if (const auto* format = AudioClipNames::AnimalToClipName().Find(_animal))
    clip = engine::Resources::LoadAudioClip(ClipPath(*format));
  co_await engine::WaitSeconds{0.7};
  if (gameAudio) gameAudio->PlayOneShot(clip);
}

void EncounterScreen::TakeOnClick() {
  // The chat goes before the location check, so a refused Take hides it too, but writes no mark
  // and leaves the button usable.
  if (whaleBubbleController) whaleBubbleController->HideChatImmediate();
  if (_scannedLocation == QrCodeLocation::None) {
    engine::LogError("_scannedLocation cannot be None.");
    return;
  }
  GameProgress::MarkCollected(runtime().prefs(), _animal, TakeMarkLocation());
  if (_scoreManager) _scoreManager->UpdateScore();
  // BlueWhale skips the cheer and opens its screen at once; the others get there after about 2.5
  // seconds (0.7 + 1.8).
  if (_animal == Animal::BlueWhale) {
    ShowAnimalScreen();
    return;
  }
  StartRoutine(ShowBubbleWithCheer([this] { ShowAnimalScreen(); }));
  // The encounter stays on screen during the cheer, and a second tap in that time would mark,
  // score and cheer again.
  if (takeBtn) {
    takeBtn->interactable = false;
    if (auto* parent = takeBtn->object().parent()) parent->SetActive(false);
  }
}

// onComplete is taken by value because the routine outlives the call that starts it; a reference
// to the caller's temporary would dangle after the first wait.
engine::Routine EncounterScreen::ShowBubbleWithCheer(std::function<void()> onComplete) {
  auto cheer = static_cast<Cheers>(runtime().RandomRange(0, 4));
  engine::AudioClipPtr clip;
  if (const auto* format = AudioClipNames::CheersToClipNameMapper().Find(cheer))
    clip = engine::Resources::LoadAudioClip(ClipPath(*format));
  auto term = CheersExtension::GetLocalizedTerm(cheer);
  co_await engine::WaitSeconds{0.7};
  if (whaleBubbleController) whaleBubbleController->ShowChat(term, 3.4f);
  if (gameAudio) gameAudio->PlayOneShot(clip);
  co_await engine::WaitSeconds{1.8};
  if (onComplete) onComplete();
}

// Reads _animal when it runs, so it has to come before StopEncounter resets it to None.
void EncounterScreen::ShowAnimalScreen() {
  if (!_screenManager) return;
  _screenManager->SetNewScreenStack(
      {std::make_shared<ScreenData>(typeid(InventoryScreenController), SceneNames::MenuScene, nullptr, true, false)});
  auto bag = std::make_shared<SharedData>();
  bag->Put(SharedDataKeys::AnimalEnum, _animal);
  _screenManager->ShowScreen<AnimalScreenController>(SceneNames::MenuScene, bag, false, false);
}

void EncounterScreen::BackOnClick() {
  if (_screenManager) _screenManager->ShowScreen<MainScreenController>(SceneNames::MenuScene, nullptr, true, true);
}

void EncounterScreen::OnTimerTick(std::int64_t timeInMs) {
  if (timerText) timerText->text = TimerUtils::MillisecondsToString(timeInMs);
}

void EncounterScreen::OnScoreChanged(std::int32_t newScore) {
  if (scoreText) scoreText->text = std::to_string(newScore);
}

}  // namespace kelvorn
