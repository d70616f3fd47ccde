/*
 * Runs the intro video behind a play button and a poster. PlayVideo points the player at the file
 * for the current language, starts it and leaves playVideo set until PrepareVideo sees the player
 * prepared. HideButton removes the button and then the poster, while the end of the video, a
 * playback error or disabling the page brings both back. Listeners added in OnEnable are taken off
 * again in OnDisable.
 */
#include "game/animals/MainScreenController.h"

#include "engine/app/Application.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "game/animals/ResourcesDirectories.h"
#include "game/progress/PrefsKey.h"
#include "platform/l10n/Localization.h"

namespace kelvorn {

namespace {

std::string Format(std::string_view format, const std::string& value) {
  std::string out(format);
  // Only the first "{0}" is replaced, and 3 is its length: "intro_{0}.mp4" with "English" gives
  // "intro_English.mp4". A format without the mark comes back unchanged.
  if (auto at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, value);
  return out;
}

engine::ui::Button* ButtonOn(const engine::Ref<engine::SceneObject>& o) {
  return o ? o->GetComponent<engine::ui::Button>() : nullptr;
}

}  // namespace

void MainScreenController::OnEnable() {
  // The overlay writes INFO_VIEWED itself when it is enabled, so this page only reads the key and
  // stops opening the overlay once it exists.
  if (!runtime().prefs().HasKey(PrefsKey::INFO_VIEWED)) runtime().Instantiate(instructionScreen);
  engine::Application::Of(runtime()).SetTargetFrameRate(60);
  if (video) {
    video->SetFrame(1);
    video->Prepare();
    engine::Ref<MainScreenController> self(this);
    _errorToken = video->errorReceived.AddListener([self](engine::VideoPlayer* p, const std::string&) {
      if (self) self->OnVideoError(p);
    });
  }
  if (auto* button = ButtonOn(playBTN)) button->onClick.AddListener([this] { PlayVideo(); });
}

void MainScreenController::OnDisable() {
  if (auto* button = ButtonOn(playBTN)) button->onClick.RemoveAllListeners();
  if (video && _errorToken) video->errorReceived.RemoveListener(_errorToken);
  // Zero stands for no subscription, so a repeated disable does not try to remove the old token.
  _errorToken = 0;
  StopVideo();
}

void MainScreenController::PlayVideo() {
  if (!video) return;
  const std::string name = Format(IntroVideoName, platform::l10n::Localization::Current().CurrentLanguage());
  const std::string folder = engine::Application::mediaFolder().string();
  video->SetUrl(ResourcesDirectories::Join(folder, name));
  video->SetFrame(1);
  video->Play();
  playVideo = true;
  StartRoutine(PrepareVideo());
  // One more subscription per call; the handler does the same however often it runs.
  engine::Ref<MainScreenController> self(this);
  video->endReached.AddListener([self](engine::VideoPlayer* p) {
    if (self) self->TurnOnPlay(p);
  });
}

engine::Routine MainScreenController::PrepareVideo() {
  // The button and poster are hidden only if the player waits for its first frame. The handle is
  // kept so that an error can stop the hiding halfway.
  if (video && video->waitForFirstFrame) _hideButton = StartRoutine(HideButton());
  // The wait needs playVideo as well as a prepared player, because OnEnable already prepares the
  // video before anyone has asked to play it.
  co_await engine::WaitUntil{[this] { return video && video->isPrepared() && playVideo; }};
  playVideo = false;
  co_await engine::NextFrame{};
}

engine::Routine MainScreenController::HideButton() {
  if (playBTN) playBTN->SetActive(false);
  // The poster stays 0.15 seconds longer than the button, covering the first moments of playback.
  co_await engine::WaitSeconds{0.15f};
  if (introImage) introImage->SetActive(false);
}

void MainScreenController::TurnOnPlay(engine::VideoPlayer*) {
  if (playBTN) playBTN->SetActive(true);
  if (introImage) introImage->SetActive(true);
}

void MainScreenController::OnVideoError(engine::VideoPlayer* player) {
  // The poster must not go after the button came back.
  _hideButton.Stop();
  playVideo = false;
  TurnOnPlay(player);
}

void MainScreenController::StopVideo() {
  if (video && video->isPlaying()) video->Stop();
  // The button and poster return even if the video was not playing, so the page is left in its
  // starting look.
  if (playBTN) playBTN->SetActive(true);
  if (introImage) introImage->SetActive(true);
}

}  // namespace kelvorn
