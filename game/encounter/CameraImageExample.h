#pragma once
// The camera colour sampler: the colour at the centre of the AR camera's
// CPU image, which the proximity blur tints the view with. The image is
// converted at half size (averaging the centre a little, so one noisy
// pixel does not decide the tint), upright, into m_Texture.
//
// A frame that cannot be had leaves c as it was; c starts as transparent
// black, so a first sample that fails tints in black.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"
#include "game/encounter/CameraColorSampler.h"

namespace platform::ar {
class ARCameraManager;
}

namespace kelvorn {

// c, the last sampled colour, comes from CameraColorSampler: the blur asks
// any sampler, tests give it their own.
class CameraImageExample : public CameraColorSampler {
 public:
  void GetPixelColor() override { OnCameraFrameReceived(); }  // sample now

  const engine::TexturePtr& texture() const { return m_Texture; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnCameraFrameReceived();

  engine::TexturePtr m_Texture;
  engine::Ref<platform::ar::ARCameraManager> cameraManager;
};

// "RGBA(0.500, 0.250, 0.000, 1.000)".
std::string ColorText(const engine::Color& c);

}  // namespace kelvorn
