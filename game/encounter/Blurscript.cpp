/*
 * Measures the camera's distance to this object on each update and derives two effects from it: a
 * blur on a shared strength setting, and a tint with a warning and one vibration. The two
 * thresholds are tested separately, so the blur can be on without the tint. The colour left from
 * the last frame tells whether the tint zone was just entered, and vibrateFlag is armed again only
 * on leaving it.
 */
#include "game/encounter/Blurscript.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Camera.h"
#include "platform/os/Vibration.h"

namespace kelvorn {

namespace {
// Nearer than this the shader's offsets would tear the picture.
constexpr float kMaxBlurStrength = 0.008f;
// The measured object's origin sits inside the animal: keep half a metre of it.
constexpr float kBodyRadius = 0.5f;
}  // namespace

void Blurscript::Start() {
  engine::Runtime& rt = runtime();
  if (!blur) blur = rt.FindWithTag("blur");
  if (!cameraPosition)
    if (engine::Camera* cam = engine::Camera::main(rt)) cameraPosition = &cam->object();
  if (!fadeImage)
    if (engine::SceneObject* o = rt.Find("FADEIMAGE")) fadeImage = o->GetComponent<engine::ui::Image>();
  if (!tooClosePopup) tooClosePopup = rt.Find("TooClosePopup");
  color = engine::Color::Clear();
}

void Blurscript::Update() {
  // Without a camera there is no distance, so no effect is changed.
  if (!cameraPosition) return;
  const float d = (cameraPosition->position() - object().position()).Length() - kBodyRadius;

  if (d < minDistToBlur) {
    if (blur) blur->SetActive(true);
    // With d = 0.425 and a limit of 0.85, blurvalue is 50; divided by maxStrength 5 that is 10,
    // which the clamp cuts to 0.008. At these settings the cap is reached as soon as blurvalue
    // passes 0.04.
    blurvalue = 100 - d * 100 / minDistToBlur;
    SetStrength(std::clamp(blurvalue / maxStrength, 0.0f, kMaxBlurStrength));
  } else if (blurvalue != 0) {
    SetStrength(0);
    if (blur) blur->SetActive(false);
  }

  if (d >= minDistToColor) {
    color = engine::Color::Clear();
    if (fadeImage) fadeImage->color = engine::Color::Clear();
    vibrateFlag = true;
    ShowWarning(false);
    return;
  }

  if (color == engine::Color::Clear() && e) e->GetPixelColor();  // just entered: a fresh sample
  const engine::Color seen = e ? e->c : engine::Color::Clear();
  // Opacity grows as d shrinks: d = 0.35 with a limit of 0.7 and colorStrength 1 gives 0.5. An
  // alpha above 0 also makes color differ from Clear, so the sample above is taken once per entry.
  color = {seen.r, seen.g, seen.b, 1 - (d / minDistToColor) * colorStrength};
  if (fadeImage) fadeImage->color = color;
  ShowWarning(true);
  if (vibrateFlag) {
    platform::os::Vibrator().Vibrate();
    vibrateFlag = false;
  }
}

void Blurscript::OnDisable() { SetStrength(0); }

void Blurscript::BlurOff() {
  SetStrength(0);
  if (blur) blur->SetActive(false);
}

void Blurscript::SetStrength(float strength) {
  if (blurMaterial) blurMaterial->SetFloat(BlurStrengthProperty, strength);
}

void Blurscript::ShowWarning(bool shown) {
  // Only the popup's first child is switched; the popup object keeps its own state.
  if (tooClosePopup && tooClosePopup->childCount() > 0) tooClosePopup->GetChild(0)->SetActive(shown);
}

}  // namespace kelvorn
