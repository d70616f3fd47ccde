#include "game/rescue/SeagullAudioController.h"

namespace kelvorn {

SeagullAudioController::SeagullAudioController() {
  RegisterMethod("SeagullVoice", [this] { SeagullVoice(); });
  RegisterMethod("BlurOff", [this] { BlurOff(); });
  RegisterMethod("BlurOn", [this] { BlurOn(); });
}

// The second start replaces the first, so one call of mewa2 is heard.
void SeagullAudioController::SeagullVoice() {
  if (!audio) return;
  audio->clip = mewa1;
  audio->Play();
  audio->clip = mewa2;
  audio->Play();
}

}  // namespace kelvorn
