#pragma once
// The proximity blur, on the object whose distance to the camera is
// measured (the placed animal). Nearer than minDistToBlur (plus half a
// metre) the blur plane is switched on at a clamped strength; nearer than
// minDistToColor the view is tinted with the colour the camera sees at its
// centre, more opaque the closer the phone, the too-close warning shows and
// the phone buzzes once per entry. Moving away clears the tint and the
// warning, and the blur once a blur value was ever set.
//
// The scene lookups (the object tagged "blur", the main camera, the images
// of "FADEIMAGE" and the object "TooClosePopup") fill only the fields the
// scene left empty, before the first frame.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/ui/Image.h"
#include "game/encounter/CameraColorSampler.h"

namespace kelvorn {

class Blurscript : public engine::Component {
 public:
  static constexpr const char* BlurStrengthProperty = "_BlurStrength";

  /* AUTHORED, or found before the first frame */
  engine::Ref<engine::SceneObject> blur;
  engine::MaterialPtr blurMaterial;
  engine::Ref<engine::SceneObject> cameraPosition;
  engine::Ref<engine::ui::Image> fadeImage;
  engine::Ref<engine::SceneObject> tooClosePopup;

  /* STATE */
  engine::Color color = engine::Color::Clear();
  float blurvalue = 0;

  /* SETTINGS */
  float maxStrength = 5;
  float minDistToBlur = 0.85f;   // metres
  float minDistToColor = 0.7f;   // metres
  engine::Ref<CameraColorSampler> e;
  float colorStrength = 1;
  bool vibrateFlag = true;

  void BlurOff();  // strength 0, blur plane off

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void SetStrength(float strength);
  void ShowWarning(bool shown);
};

}  // namespace kelvorn
