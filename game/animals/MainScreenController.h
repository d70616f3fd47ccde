#pragma once
// The home page of the menu scene: a poster with a play button over the
// intro video. The first time after installation it opens the info overlay
// over itself; closing that overlay for the first time plays the intro.
//
// A video that cannot be played (a missing or damaged file) brings the
// button and the poster back, as its end does, so the page is never left
// blank.

#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/video/VideoPlayer.h"
#include "game/screens/ScreenScript.h"

namespace kelvorn {

class MainScreenController : public ScreenScript {
 public:
  static constexpr std::string_view IntroVideoName = "intro_{0}.mp4";  // {0}: the current language name

  /* AUTHORED */
  engine::Ref<engine::VideoPlayer> video;
  engine::Ref<engine::SceneObject> playBTN;     // carries the play button
  engine::Ref<engine::SceneObject> introImage;  // the poster over the video
  std::string instructionScreen;                // template path of the info overlay

  bool playVideo = false;  // a play request waits for the video to be prepared

  // Starts the intro in the current language: the play button, and the info
  // overlay closed for the first time.
  void PlayVideo();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void StopVideo();
  void TurnOnPlay(engine::VideoPlayer* player);
  void OnVideoError(engine::VideoPlayer* player);
  engine::Routine HideButton();
  engine::Routine PrepareVideo();

  engine::ListenerToken _errorToken = 0;
  engine::RoutineHandle _hideButton;
};

}  // namespace kelvorn
