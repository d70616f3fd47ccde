/*
 * Registers three methods by name; each passes its own clip to Say, which puts it on the one
 * shared audio source and plays it, or does nothing without a source.
 */
#include "game/rescue/WalrusAudioController.h"

namespace kelvorn {

WalrusAudioController::WalrusAudioController() {
  RegisterMethod("IdleVoice", [this] { IdleVoice(); });
  RegisterMethod("FightScream", [this] { FightScream(); });
  RegisterMethod("TurnVoice", [this] { TurnVoice(); });
}

void WalrusAudioController::IdleVoice() { Say(morsIdle); }
void WalrusAudioController::FightScream() { Say(mors1); }
void WalrusAudioController::TurnVoice() { Say(mors2); }

void WalrusAudioController::Say(const engine::AudioClipPtr& clip) {
  if (!audio) return;
  audio->clip = clip;
  audio->Play();
}

}  // namespace kelvorn
