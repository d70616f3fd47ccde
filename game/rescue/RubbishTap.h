#pragma once
// The tap step the tap-count interactions share: a finger that lands this
// frame on a piece tagged "rubbish" removes it. Pieces count only once
// removed, so one without a RubbishBehavior is reported and not counted.

#include "engine/core/Runtime.h"

namespace kelvorn {

struct RubbishTap {
  // The nearest object under a first touch in its began phase; null otherwise.
  static engine::SceneObject* Began(engine::Runtime& runtime);
  // The piece removed by this frame's tap (its RubbishIneraction has run); null otherwise.
  static engine::SceneObject* RemovedPiece(engine::Runtime& runtime);
};

}  // namespace kelvorn
