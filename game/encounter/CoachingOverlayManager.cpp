/*
 * Plays an instruction clip and fades it with its text by means of request flags that Update works
 * off. StartStep and FadeOffCurrentUI only set up the request; Update picks the colours and
 * duration, advances m_TweenTime from 0 to 1 and then finishes the fade. Finishing a fade-off
 * raises the event, calls the pending callback and clears the clip's texture, in that order.
 */
#include "game/encounter/CoachingOverlayManager.h"

#include <algorithm>
#include <utility>

#include "engine/core/Runtime.h"

namespace kelvorn {

void CoachingOverlayManager::ShowCrossPlatformFindAPlane(const std::string& findPlaneTerm) {
  StartStep(m_FindAPlaneClip, findPlaneTerm);
}

void CoachingOverlayManager::ShowTapToPlace(const std::string& tapToPlaceTerm) {
  StartStep(m_TapToPlaceClip, tapToPlaceTerm);
}

void CoachingOverlayManager::StartStep(const std::string& clip, const std::string& term) {
  // The colours stay as they are: the fade-on itself starts from transparent.
  if (m_VideoPlayer) {
    m_VideoPlayer->SetUrl(clip);
    m_VideoPlayer->Play();
  }
  if (localize) localize->SetTerm(term);
  m_FadeOn = true;
}

void CoachingOverlayManager::FadeOffCurrentUI(std::function<void()> onComplete) {
  if (!m_VideoPlayer || m_VideoPlayer->url().empty()) return;  // no step yet: nothing to fade
  if (m_Tweening || m_FadeOn) {
    // A tween time of 1 makes the next prepared Update skip the blending and go straight to
    // completion, where the new callback is called.
    m_TweenTime = 1;
    SetColor(m_AlphaWhite);
    onFadeOffComplete.Invoke();
    m_FadeOn = false;
  }
  m_FadeOff = true;
  _onCurrentFadeOffComplete = std::move(onComplete);
}

void CoachingOverlayManager::Start() {
  m_StartColor = m_AlphaWhite;
  m_TargetColor = m_White;
}

void CoachingOverlayManager::Update() {
  if (!m_VideoPlayer || !m_VideoPlayer->isPrepared()) return;  // fades wait for the clip
  if (!m_FadeOn && !m_FadeOff) return;

  // A pending fade-on wins over a fade-off and cancels it, so that fade-off's callback is not
  // called.
  if (m_FadeOn) {
    m_StartColor = m_AlphaWhite;
    m_TargetColor = m_White;
    m_TweenDuration = m_FadeOnDuration;
    m_FadeOff = false;
  } else {
    m_StartColor = m_White;
    m_TargetColor = m_AlphaWhite;
    m_TweenDuration = m_FadeOffDuration;
    m_FadeOn = false;
  }

  if (m_TweenTime < 1) {
    const float dt = static_cast<float>(runtime().time().deltaTime);
    // At 0.25 seconds a frame and a duration of 0.5 the time goes 0.5, 1.0, and the third frame
    // completes the fade. A duration of zero jumps to the target colour in one frame.
    m_TweenTime += m_TweenDuration > 0 ? dt / m_TweenDuration : 1.0f;
    m_LerpingColor = engine::Lerp(m_StartColor, m_TargetColor, std::clamp(m_TweenTime, 0.0f, 1.0f));
    SetColor(m_LerpingColor);
    m_Tweening = true;
    return;
  }

  m_TweenTime = 0;
  // The flags are cleared before the event and callback run, so a step started from either keeps
  // its m_FadeOn.
  m_FadeOn = m_FadeOff = m_Tweening = false;
  // The target colour tells which fade has ended, so m_White and m_AlphaWhite must differ, or a
  // fade-on would count as a fade-off.
  if (m_TargetColor == m_AlphaWhite) {
    onFadeOffComplete.Invoke();
    if (_onCurrentFadeOffComplete) {
      // Cleared before the call, so a callback that asks for another fade-off keeps its own.
      auto done = std::exchange(_onCurrentFadeOffComplete, nullptr);
      done();
    }
    ResetVideoTexture();
  }
}

void CoachingOverlayManager::SetColor(engine::Color c) {
  if (m_RawImage) m_RawImage->color = c;
  if (m_InstructionText) m_InstructionText->color = c;
}

void CoachingOverlayManager::ResetVideoTexture() {
  m_RenderTexture = m_VideoPlayer ? m_VideoPlayer->targetTexture : nullptr;
  if (!m_RenderTexture) return;
  if (m_Transparent) {
    // The target takes the size of m_Transparent before the copy, so the whole picture is
    // overwritten.
    m_RenderTexture->Reformat(m_Transparent->width(), m_Transparent->height(), engine::TextureFormat::RGBA8);
    m_RenderTexture->ReadPixels(*m_Transparent, 0, 0, m_Transparent->width(), m_Transparent->height(), 0, 0);
  } else {
    m_RenderTexture->Fill(engine::Color::Clear());
  }
  m_RenderTexture->Apply();
}

}  // namespace kelvorn
