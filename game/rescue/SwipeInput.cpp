/*
 * Measures each moved touch against the stored starting touch and passes drags that are long
 * enough to CalculateSwipeDirection. That picks the axis and direction, and horizontal swipes
 * change the step count and the emission rate, which Update then writes to the emitter. When the
 * steps are used up, StopParticles closes the pipe and stores the new count.
 */
#include "game/rescue/SwipeInput.h"

#include <cmath>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/screens/Log.h"

namespace kelvorn {

void SwipeInput::Start() {
  engine::Input::Of(runtime()).multiTouchEnabled = true;
  // Falls back to 0 when no count has been stored.
  _lockedPipesCounter = runtime().prefs().GetInt(kCounterKey, 0);
  Log::log("Counter:  " + std::to_string(_lockedPipesCounter));
}

void SwipeInput::Update() {
  auto& input = engine::Input::Of(runtime());
  if (input.touchCount() == 0) return;
  for (const engine::Touch& touch : input.touches()) {
    switch (touch.phase) {
      case engine::TouchPhase::Began:
        _initialTouch = touch;
        break;
      case engine::TouchPhase::Moved: {
        float dx = touch.position.x - _initialTouch.position.x;
        float dy = touch.position.y - _initialTouch.position.y;
        // The sum must exceed the minimum: with 8, a drag of 5 and 3 is too short, while 5 and 4
        // counts.
        if (std::abs(dx) + std::abs(dy) > minSwipeDistance && (dx != 0 || dy != 0)) {
          // Set before the call, because CalculateSwipeDirection turns it off again for a drag
          // that strays too far across its axis.
          swiping = true;
          CalculateSwipeDirection(dx, dy);
        }
        break;
      }
      case engine::TouchPhase::Ended:
      case engine::TouchPhase::Canceled:
        _initialTouch = engine::Touch{};
        swiping = false;
        direction = SwipeDirection::None;
        break;
      case engine::TouchPhase::Stationary:
        break;
    }
  }
  if (particle) particle->rateOverTime = _psEmission;
}

void SwipeInput::CalculateSwipeDirection(float dx, float dy) {
  // The longer axis wins, and a tie goes to the vertical branch. With errorRange 2, dx 10 and dy
  // -3 is rejected, while dx 10 and dy -2 is a right swipe.
  if (std::abs(dx) > std::abs(dy)) {
    if (std::abs(dy) > errorRange) {
      swiping = false;
      return;
    }
    if (dx > 0) {
      direction = SwipeDirection::Right;
      Log::log("Swipe Right");
      // From the initial 500, three right swipes give 350, 200 and 50 and bring the counter to 3;
      // the next one takes this branch.
      if (_swipeCounter > 2) {
        StopParticles();
        _swipeCounter = 0;
      } else {
        _psEmission -= 150;
        ++_swipeCounter;
      }
    } else {
      direction = SwipeDirection::Left;
      Log::log("Swipe Left");
      // Without an earlier right swipe there is no step to undo, so the rate stays put.
      if (_swipeCounter <= 0) return;
      --_swipeCounter;
      if (_psEmission < 500) _psEmission += 150;
    }
    return;
  }
  if (std::abs(dx) > errorRange) {
    swiping = false;
    return;
  }
  if (dy > 0) {
    direction = SwipeDirection::Up;
    Log::log("Swipe Up");
  } else if (dy < 0) {
    direction = SwipeDirection::Down;
    Log::log("Swipe Down");
  }
}

void SwipeInput::StopParticles() {
  if (particle) particle->Stop();
  ++_lockedPipesCounter;
  Log::log("Counter:  " + std::to_string(_lockedPipesCounter));
  // The reset comes before the save below, so the third pipe stores 0 and the next count starts
  // afresh.
  if (_lockedPipesCounter == 3) {
    StartRoutine(ShowManta());
    _lockedPipesCounter = 0;
  }
  auto& prefs = runtime().prefs();
  prefs.SetInt(kCounterKey, _lockedPipesCounter);
  prefs.Save();
}

engine::Routine SwipeInput::ShowManta() {
  co_await engine::WaitSeconds{0.7};
  if (showMantaAnimator) showMantaAnimator->SetTrigger("play");
}

}  // namespace kelvorn
