/*
 * Scream plays the sound and closes the timeToScream gate, which WaitForscream reopens after
 * waitingTime; calls in between are dropped, not queued.
 */
#include "game/rescue/DolphinsScream.h"

namespace kelvorn {

DolphinsScream::DolphinsScream() { RegisterMethod("Scream", [this] { Scream(); }); }

void DolphinsScream::Scream() {
  if (!timeToScream) return;
  if (audio) audio->Play();
  timeToScream = false;
  StartRoutine(WaitForscream());
}

engine::Routine DolphinsScream::WaitForscream() {
  co_await engine::WaitSeconds{waitingTime};
  timeToScream = true;
}

}  // namespace kelvorn
