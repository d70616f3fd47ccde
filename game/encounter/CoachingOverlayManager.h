#pragma once
// The AR coaching overlay: an instruction clip with a localized line under
// it, faded on when a step begins (find a plane, tap to place) and off when
// the player has done it.
//
// - Fades advance only on frames in which the clip is prepared, so a step
//   whose clip is still loading stays transparent until its frames exist.
// - A fade-on always starts from transparent white. A fade-off asked for
//   while a fade is running or a fade-on is pending cuts it short: the
//   overlay is transparent at once, onFadeOffComplete is raised at once, and
//   the fade-off completes on the next prepared frame.
// - Only the callback of the latest fade-off request is called, once.
// - After a fade-off the clip's texture is overwritten with m_Transparent,
//   so the next step never flashes the last frame of the old clip.
// - A fade-off before any step was started is ignored, callback included.
//
// Clips are video files given as the player's source.

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "platform/l10n/Localizer.h"

namespace kelvorn {

class CoachingOverlayManager : public engine::Component {
 public:
  /* AUTHORED */
  engine::Ref<engine::ui::Text> m_InstructionText;
  engine::Ref<platform::l10n::Localizer> localize;
  std::string m_FindAPlaneClip;  // the move-your-phone clip
  std::string m_TapToPlaceClip;  // the tap-to-place clip
  engine::Ref<engine::VideoPlayer> m_VideoPlayer;
  engine::Ref<engine::ui::RawImage> m_RawImage;
  float m_FadeOnDuration = 1.0f;
  float m_FadeOffDuration = 0.5f;
  engine::TexturePtr m_Transparent;
  engine::Color m_AlphaWhite{1, 1, 1, 0};
  engine::Color m_White{1, 1, 1, 1};

  /* OPERATIONS */
  void ShowCrossPlatformFindAPlane(const std::string& findPlaneTerm);
  void ShowTapToPlace(const std::string& tapToPlaceTerm);
  void FadeOffCurrentUI(std::function<void()> onComplete);  // onComplete may be empty

  // Raised whenever a fade-off completes or is cut short.
  static inline engine::Event<> onFadeOffComplete;

  /* STATE, for tests and dumps */
  bool fadingOn() const { return m_FadeOn; }
  bool fadingOff() const { return m_FadeOff; }
  bool tweening() const { return m_Tweening; }
  float tweenTime() const { return m_TweenTime; }
  const engine::TexturePtr& renderTexture() const { return m_RenderTexture; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void StartStep(const std::string& clip, const std::string& term);
  void SetColor(engine::Color c);
  void ResetVideoTexture();

  engine::Color m_TargetColor{};
  engine::Color m_StartColor{};
  engine::Color m_LerpingColor{};
  bool m_FadeOn = false;
  bool m_FadeOff = false;
  bool m_Tweening = false;
  float m_TweenTime = 0;
  float m_TweenDuration = 0;
  engine::TexturePtr m_RenderTexture;
  std::function<void()> _onCurrentFadeOffComplete;
};

}  // namespace kelvorn
