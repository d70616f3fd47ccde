#pragma once
// Closing the manta's pipes by swiping right anywhere on the screen: each
// rightward swipe thins the stream, the fourth stops it; a leftward swipe
// undoes one step. The closed-pipe count is stored, so it outlives the
// encounter; at the third closed pipe the manta is shown and the count
// starts over. No ray test: every SwipeInput in the scene hears every swipe.
//
// A drag is measured from where its touch began, in every moved frame, so
// one long drag counts as several swipes.

#include <cstdint>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/ParticleEmitter.h"
#include "game/rescue/SwipeDirection.h"

namespace kelvorn {

class SwipeInput : public engine::Component {
 public:
  static constexpr std::string_view kCounterKey = "LockedPipesCounter";

  bool swiping = false;
  float minSwipeDistance = 8;  // pixels, |dx| + |dy| from where the touch began
  float errorRange = 0;        // largest offset across the swipe's axis; set with the template
  SwipeDirection direction = SwipeDirection::None;

  engine::Ref<engine::ParticleEmitter> particle;          // the pipe's polluted stream
  engine::Ref<engine::anim::Animator> showMantaAnimator;  // "play" shows the manta

  int swipeCounter() const { return _swipeCounter; }
  int lockedPipesCounter() const { return _lockedPipesCounter; }
  float psEmission() const { return _psEmission; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void CalculateSwipeDirection(float dx, float dy);
  void StopParticles();
  engine::Routine ShowManta();

  engine::Touch _initialTouch{};
  std::int32_t _swipeCounter = 0;
  std::int32_t _lockedPipesCounter = 0;
  float _psEmission = 500;
};

}  // namespace kelvorn
