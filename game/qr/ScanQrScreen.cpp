/*
 * Connects the two QR decoders to the game flow. Enabling the screen derives the game state from
 * the preferences, subscribes to both decoders, shows the matching hint panel and starts the AR
 * support query. A decoded text from either decoder ends in QrScanFinished, which opens an
 * encounter through ShowScreen, reports an animal already collected or resets the decoders for
 * another scan. The answer of the support query selects both the camera path and the encounter
 * screen, so no encounter can open before it has arrived.
 */
#include "game/qr/ScanQrScreen.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "game/animals/AudioClipNames.h"
#include "game/animals/ResourcesDirectories.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/encounter/SeeInArScreen.h"
#include "game/encounter/WhaleBubbleController.h"
#include "game/progress/GameProgress.h"
#include "game/progress/PlayTimeManager.h"
#include "game/progress/ScoreManager.h"
#include "game/qr/ArSupportChecker.h"
#include "game/qr/CustomQRCodeDecodeController.h"
#include "game/qr/QRCodeDecodeController4AR.h"
#include "game/qr/QrNames.h"
#include "game/screens/ScreenManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/ARSessionOrigin.h"
#include "platform/l10n/Localization.h"

namespace kelvorn {

std::string ToString(ScanQrScreen::GameInfoState state) {
  switch (state) {
    case ScanQrScreen::GameInfoState::None: return "None";
    case ScanQrScreen::GameInfoState::Start: return "Start";
    case ScanQrScreen::GameInfoState::InProgress: return "InProgress";
    case ScanQrScreen::GameInfoState::Restart: return "Restart";
  }
  // Reached by a value outside the enumerators, which prints as its number: 7 gives "7".
  return std::to_string(static_cast<std::int32_t>(state));
}

namespace {
std::string CurrentLanguage() { return platform::l10n::Localization::Current().CurrentLanguage(); }
}  // namespace

// Registered under the same string that QrScanFinished passes to Invoke; the two must be changed
// together.
ScanQrScreen::ScanQrScreen() { RegisterMethod("ResetQrScanner", [this] { ResetQrScanner(); }); }

void ScanQrScreen::Awake() {}

void ScanQrScreen::OnEnable() {
  // This copy decides how scans are handled until the next enable, apart from the restart in
  // QrScanFinished.
  _currentGameState = GameProgress::DeriveGameState(runtime().prefs());

  // The tokens are kept for OnDisable; without that removal, enabling again would add second
  // listeners and one scan would be handled twice.
  if (qrController)
    _arToken = qrController->onQRScanFinished.AddListener([this](const std::string& t) { QrScanFinished(t); });
  if (mode2dQrController)
    _deviceToken = mode2dQrController->onQRScanFinished.AddListener([this](const std::string& t) { QrScanFinished(t); });

  SetGameInfo(GameInfoState::None);

  // The index relies on RandomRange leaving out its upper bound: three clips must give 0, 1 or 2.
  if (backgroundAudio && !backgroundClips.empty())
    backgroundAudio->clip = backgroundClips[static_cast<std::size_t>(
        runtime().RandomRange(0, static_cast<int>(backgroundClips.size())))];

  switch (_currentGameState) {
    case GameState::Finished: SetGameInfo(GameInfoState::Restart); break;
    case GameState::InProgress: SetGameInfo(GameInfoState::InProgress); break;
    case GameState::ReadyToStart:
      StartRoutine(PlayOneShotGameAudioClipFromResource(
          AudioClipNames::Format(AudioClipNames::ScanTheStartCode, CurrentLanguage()), 1.0f));
      SetGameInfo(GameInfoState::Start);
      break;
    default: throw std::out_of_range("GameState is not set! (Parameter '_currentGameState')");
  }

  // The answer comes through a callback, so _isArSupported can still be empty after OnEnable
  // returns; without a checker this call leaves it unchanged.
  if (auto* checker = ArSupportChecker::Instance()) {
    StartRoutine(checker->IsArSupported([this](bool supported) {
      _isArSupported = supported;
      if (supported) {
        if (arSession) arSession->SetEnabled(true);
        if (arSessionOrigin) arSessionOrigin->SetEnabled(true);
      } else {
        if (mode2dQrController) mode2dQrController->SetEnabled(true);
        if (mode2dDeviceCameraController) mode2dDeviceCameraController->SetActive(true);
        if (mode2dQrCameraPreview) mode2dQrCameraPreview->SetActive(true);
      }
    }));
  }
}

void ScanQrScreen::OnDisable() {
  if (qrController) qrController->onQRScanFinished.RemoveListener(_arToken);
  if (mode2dQrController) mode2dQrController->onQRScanFinished.RemoveListener(_deviceToken);
  _arToken = _deviceToken = 0;
  if (whaleBubbleController) whaleBubbleController->HideBubbleImmediate();
}

void ScanQrScreen::QrScanFinished(const std::string& scannedText) {
  QrCodeLocation location = QrNames::GetQrCodeLocation(scannedText);
  Animal animal = QrNames::GetAnimal(scannedText);
  // None means the text is in neither code set. Start and end codes pass, since they map to
  // BlueWhale and BlueWhaleWithMom.
  if (animal == Animal::None) {
    ResetQrScanner();
    return;
  }
  switch (_currentGameState) {
    case GameState::ReadyToStart:
      if (QrNames::IsStartGameCode(scannedText)) {
        StartGame(animal, location);
      } else {
        ResetQrScanner();
      }
      break;
    case GameState::InProgress:
      // Start and end codes take this path too, and are checked against the collected animals like
      // the others.
      if (!GameProgress::IsCollected(runtime().prefs(), animal)) {
        auto bag = std::make_shared<SharedData>();
        bag->Put(SharedDataKeys::ScannedAnimal, animal);
        bag->Put(SharedDataKeys::QrScannedLocation, location);
        ShowScreen(bag);
      } else {
        ShowScanError(std::string(AudioClipNames::AlreadyCollected), alreadyCollectedTerm);
        // The delay of 7 outlasts the 4.4 given to the bubble, so the message is over before the
        // decoders are reset.
        Invoke("ResetQrScanner", 7);
      }
      break;
    case GameState::Finished:
      if (QrNames::IsStartGameCode(scannedText)) {
        GameProgress::ResetForNewGame();
        // Must be set before the call below: the second pass then takes the ReadyToStart branch
        // and the same scan starts the new game. Left at Finished, the call would recurse without
        // end.
        _currentGameState = GameState::ReadyToStart;
        QrScanFinished(scannedText);
      } else {
        Invoke("ResetQrScanner", 5);
      }
      break;
    default: throw std::out_of_range("GameState is not set! (Parameter '_currentGameState')");
  }
}

void ScanQrScreen::StartGame(Animal animal, QrCodeLocation location) {
  auto bag = std::make_shared<SharedData>();
  bag->Put(SharedDataKeys::ScannedAnimal, animal);
  bag->Put(SharedDataKeys::QrScannedLocation, location);
  if (auto* timer = PlayTimeManager::Instance()) timer->StartTimer();
  ShowScreen(bag);
}

void ScanQrScreen::ShowScreen(std::shared_ptr<SharedData> sharedData) {
  // An empty value means the support query has not answered, which differs from an answer of
  // false; dereferencing it further down would be undefined.
  if (!_isArSupported) {
    engine::LogError("_isSupported is not set!");
    return;
  }
  auto* sm = ScreenManager();
  if (!sm) return;
  if (*_isArSupported) {
    sm->ShowScreen<SeeInArScreen>(std::move(sharedData), false, false);
  } else {
    sm->ShowScreen<SeeIn2dScreen>(std::move(sharedData), false, false);
  }
}

void ScanQrScreen::ShowScanError(const std::string& audioClipNameFormat, const std::string& localizeTerm) {
  std::string path = ResourcesDirectories::Join(ResourcesDirectories::AUDIO,
                                                AudioClipNames::Format(audioClipNameFormat, CurrentLanguage()));
  if (gameAudio) gameAudio->PlayOneShot(engine::Resources::LoadAudioClip(path));
  if (whaleBubbleController) whaleBubbleController->ShowBubbleAndChat(localizeTerm, 4.4f);
}

// The path is taken by value because the routine suspends at the wait and outlives the caller's
// temporary string. An empty delay skips the wait.
engine::Routine ScanQrScreen::PlayOneShotGameAudioClipFromResource(std::string path, std::optional<float> delay) {
  if (delay) co_await engine::WaitSeconds{*delay};
  auto clip = engine::Resources::LoadAudioClip(ResourcesDirectories::Join(ResourcesDirectories::AUDIO, path));
  if (gameAudio) gameAudio->PlayOneShot(clip);
}

// Sets all three panels at each call, so at most one is shown and None hides them all. An unknown
// state throws before a panel is touched.
void ScanQrScreen::SetGameInfo(GameInfoState state) {
  bool start = false, progress = false, restart = false;
  switch (state) {
    case GameInfoState::None: break;
    case GameInfoState::Start: start = true; break;
    case GameInfoState::InProgress: progress = true; break;
    case GameInfoState::Restart: restart = true; break;
    default:
      throw std::out_of_range("Parameter 'gameInfoState', actual value " +
                              std::to_string(static_cast<std::int32_t>(state)));
  }
  if (startGameInfo) startGameInfo->SetActive(start);
  if (inProgressGameInfo) inProgressGameInfo->SetActive(progress);
  if (restartGameInfo) restartGameInfo->SetActive(restart);
}

// Resets both decoders whichever camera path is in use, so callers need not know the mode.
void ScanQrScreen::ResetQrScanner() {
  if (qrController) qrController->Reset();
  if (mode2dQrController) mode2dQrController->Reset();
}

}  // namespace kelvorn
