#pragma once
// The scan screen of the AR scene: camera picture, decoding and the game
// flow. Every decoded text is classified here: the start code starts a
// game, animal codes open encounters, the end code the final one.

#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "game/animals/Animal.h"
#include "game/progress/GameState.h"
#include "game/qr/QrCodeLocation.h"
#include "game/screens/ScreenScript.h"
#include "game/screens/SharedData.h"

namespace platform::ar {
class ARSession;
class ARSessionOrigin;
}  // namespace platform::ar

namespace kelvorn {

class CustomQRCodeDecodeController;
class QRCodeDecodeController4AR;
class WhaleBubbleController;

class ScanQrScreen : public ScreenScript {
 public:
  enum class GameInfoState : std::int32_t { None = 0, Start = 1, InProgress = 2, Restart = 3 };

  ScanQrScreen();

  /* AUTHORED */
  engine::Ref<CustomQRCodeDecodeController> mode2dQrController;
  engine::Ref<QRCodeDecodeController4AR> qrController;
  engine::Ref<engine::AudioSource> backgroundAudio;
  std::vector<engine::AudioClipPtr> backgroundClips;
  engine::Ref<engine::AudioSource> gameAudio;
  engine::Ref<engine::SceneObject> startGameInfo;
  engine::Ref<engine::SceneObject> inProgressGameInfo;
  engine::Ref<engine::SceneObject> restartGameInfo;
  engine::Ref<WhaleBubbleController> whaleBubbleController;
  std::string alreadyCollectedTerm;
  engine::Ref<engine::SceneObject> mode2dDeviceCameraController;
  engine::Ref<engine::SceneObject> mode2dQrCameraPreview;
  engine::Ref<platform::ar::ARSession> arSession;
  engine::Ref<platform::ar::ARSessionOrigin> arSessionOrigin;

  /* STATE, for tests and dumps */
  GameState currentGameState() const { return _currentGameState; }
  std::optional<bool> isArSupported() const { return _isArSupported; }

  // The game flow; the decoders' listener. Public so that tests and the
  // simulator can hand a text to it as a decoder would.
  void QrScanFinished(const std::string& scannedText);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowScreen(std::shared_ptr<SharedData> sharedData);
  void ShowScanError(const std::string& audioClipNameFormat, const std::string& localizeTerm);
  engine::Routine PlayOneShotGameAudioClipFromResource(std::string path, std::optional<float> delay);
  void SetGameInfo(GameInfoState gameInfoState);
  void ResetQrScanner();
  void StartGame(Animal animal, QrCodeLocation location);

  GameState _currentGameState = GameState::None;
  std::optional<bool> _isArSupported;
  engine::ListenerToken _arToken = 0, _deviceToken = 0;
};

std::string ToString(ScanQrScreen::GameInfoState state);

}  // namespace kelvorn
