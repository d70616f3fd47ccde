#pragma once
// What the proximity blur asks of the camera colour sampler: sample the
// colour at the centre of the camera's picture now, into c. The AR
// encounter's sampler reads the AR camera's CPU image; tests give their own.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace kelvorn {

class CameraColorSampler : public engine::Component {
 public:
  engine::Color c = engine::Color::Clear();  // the last sampled colour; kept when a sample fails
  virtual void GetPixelColor() = 0;
};

}  // namespace kelvorn
