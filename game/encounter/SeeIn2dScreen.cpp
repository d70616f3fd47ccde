#include "game/encounter/SeeIn2dScreen.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/QuadRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/animals/AnimalExtension.h"
#include "game/animals/AnimalScreenController.h"
#include "game/animals/AudioClipNames.h"
#include "game/animals/Cheers.h"
#include "game/animals/CheersExtension.h"
#include "game/animals/InventoryScreenController.h"
#include "game/animals/MainScreenController.h"
#include "game/animals/ResourcesDirectories.h"
#include "game/encounter/AnimalController.h"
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

std::string ClipPath(std::string_view format) {
  return ResourcesDirectories::Join(
      ResourcesDirectories::AUDIO,
      AudioClipNames::Format(format, platform::l10n::Localization::Current().CurrentLanguage()));
}

template <typename T>
void SwitchOff(engine::SceneObject* o) {
  if (!o) return;
  if (auto* c = o->GetComponent<T>()) c->SetEnabled(false);
}

}  // namespace

void SeeIn2dScreen::Awake() {
  _screenManager = engine::Ref<kelvorn::ScreenManager>(kelvorn::ScreenManager::Instance());
  _playTimeManager = engine::Ref<PlayTimeManager>(PlayTimeManager::Instance());
  _scoreManager = engine::Ref<ScoreManager>(ScoreManager::Instance());
}

void SeeIn2dScreen::OnEnable() {
  // The fixed 2D camera needs none of the proximity effects.
  SwitchOff<engine::QuadRenderer>(blurPlane.get());
  if (tooClosePopup) {
    SwitchOff<engine::ui::Image>(tooClosePopup.get());
    if (tooClosePopup->childCount() > 0) SwitchOff<engine::ui::Text>(tooClosePopup->GetChild(0));
  }
  SwitchOff<engine::ui::Image>(fadeImage.get());
  if (nonArBackgroundPlane) nonArBackgroundPlane->SetActive(true);

  auto shared = _screenManager ? _screenManager->GetSharedData() : nullptr;
  if (!shared) {
    engine::LogError("Missing info about scanned animal (shared data is empty).");
    return;
  }
  _listening = true;
  if (topBar) _backToken = topBar->BackButtonOnClick().AddListener([this] { BackOnClick(); });

  _animal = shared->GetObject<Animal>(SharedDataKeys::ScannedAnimal, Animal::None);
  _isCollected = GameProgress::IsCollected(runtime().prefs(), _animal);
  _animalTemplateToBePlacedOn = ResourcesDirectories::Join(
      _isCollected ? ResourcesDirectories::IDLE : ResourcesDirectories::INTERACTED, ToString(_animal));
  _scannedLocation = shared->GetObject<QrCodeLocation>(SharedDataKeys::QrScannedLocation, QrCodeLocation::None);

  CollectAutomaticallyIfCan();

  _placedItem = engine::Ref<engine::SceneObject>(engine::Resources::Instantiate(_animalTemplateToBePlacedOn));
  if (_placedItem)
    if (auto* controller = _placedItem->GetComponent<AnimalController>()) controller->SetUpFor2dScene();

  if (!_isCollected) StartRoutine(ShowBubbleWithAnimalChat());

  if (takeBtn) _takeToken = takeBtn->onClick.AddListener([this] { TakeOnClick(); });

  if (_playTimeManager) {
    if (timerText) timerText->text = TimerUtils::MillisecondsToString(_playTimeManager->GetCurrentPlayTimeInMs());
    _tickToken = _playTimeManager->TimerTick.AddListener([this](std::int64_t t) { OnTimerTick(t); });
  }
  if (_scoreManager) {
    if (scoreText) scoreText->text = std::to_string(_scoreManager->GetCurrentScore());
    _scoreToken = _scoreManager->ScoreChanged.AddListener([this](std::int32_t s) { OnScoreChanged(s); });
  }
}

void SeeIn2dScreen::OnDisable() {
  if (_listening) {
    if (topBar) topBar->BackButtonOnClick().RemoveListener(_backToken);
    if (takeBtn) takeBtn->onClick.RemoveListener(_takeToken);
    if (_playTimeManager) _playTimeManager->TimerTick.RemoveListener(_tickToken);
    if (_scoreManager) _scoreManager->ScoreChanged.RemoveListener(_scoreToken);
  }
  _listening = false;
  _backToken = _takeToken = _tickToken = _scoreToken = 0;
  _animalTemplateToBePlacedOn.clear();
  _placedItem.reset();
  _animal = Animal::None;
}

void SeeIn2dScreen::CollectAutomaticallyIfCan() {
  if (_scannedLocation == QrCodeLocation::None) {
    engine::LogError("_scannedLocation cannot be None.");
    return;
  }
  if (_animal != Animal::BlueWhaleWithMom) return;
  if (_playTimeManager) _playTimeManager->StopTimer();
  GameProgress::MarkCollected(runtime().prefs(), Animal::BlueWhaleWithMom, _scannedLocation);
}

engine::Routine SeeIn2dScreen::ShowBubbleWithAnimalChat() {
  if (whaleBubbleController)
    whaleBubbleController->ShowBubbleAndChat(AnimalExtension::GetCollectLocalizedTerm(_animal), 4.4f);
  engine::AudioClipPtr clip;
  if (const auto* format = AudioClipNames::AnimalToClipName().Find(_animal))
    clip = engine::Resources::LoadAudioClip(ClipPath(*format));
  co_await engine::WaitSeconds{0.7};
  if (gameAudio) gameAudio->PlayOneShot(clip);
}

void SeeIn2dScreen::TakeOnClick() {
  if (whaleBubbleController) whaleBubbleController->HideChatImmediate();
  if (_scannedLocation == QrCodeLocation::None) {
    engine::LogError("_scannedLocation cannot be None.");
    return;
  }
  // The end animal keeps the location its entry stored: the score screen
  // reads it to offer sending a maze game's score.
  GameProgress::MarkCollected(runtime().prefs(), _animal,
                              _animal == Animal::BlueWhaleWithMom ? _scannedLocation : QrCodeLocation::None);
  if (_scoreManager) _scoreManager->UpdateScore();
  if (_animal == Animal::BlueWhale) {
    ShowAnimalScreen();
    return;
  }
  StartRoutine(ShowBubbleWithCheer([this] { ShowAnimalScreen(); }));
  if (takeBtn) {
    takeBtn->interactable = false;
    if (auto* parent = takeBtn->object().parent()) parent->SetActive(false);
  }
}

engine::Routine SeeIn2dScreen::ShowBubbleWithCheer(std::function<void()> onComplete) {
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

void SeeIn2dScreen::ShowAnimalScreen() {
  if (!_screenManager) return;
  _screenManager->SetNewScreenStack(
      {std::make_shared<ScreenData>(typeid(InventoryScreenController), SceneNames::MenuScene, nullptr, true, false)});
  auto bag = std::make_shared<SharedData>();
  bag->Put(SharedDataKeys::AnimalEnum, _animal);
  _screenManager->ShowScreen<AnimalScreenController>(SceneNames::MenuScene, bag, false, false);
}

void SeeIn2dScreen::BackOnClick() {
  if (_screenManager) _screenManager->ShowScreen<MainScreenController>(SceneNames::MenuScene, nullptr, true, true);
}

void SeeIn2dScreen::OnTimerTick(std::int64_t timeInMs) {
  if (timerText) timerText->text = TimerUtils::MillisecondsToString(timeInMs);
}

void SeeIn2dScreen::OnScoreChanged(std::int32_t newScore) {
  if (scoreText) scoreText->text = std::to_string(newScore);
}

}  // namespace kelvorn
