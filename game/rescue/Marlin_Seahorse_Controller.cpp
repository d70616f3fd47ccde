/*
 * Runs the shared tap step each frame and ignores its result.
 */
#include "game/rescue/Marlin_Seahorse_Controller.h"

#include "engine/core/Runtime.h"
#include "game/rescue/RubbishTap.h"

namespace kelvorn {

void Marlin_Seahorse_Controller::Update() { RubbishTap::RemovedPiece(runtime()); }

}  // namespace kelvorn
