/*
 * Translates key presses and releases into bool parameters of the gull's animator. The blocks in
 * Update run in a fixed order and write the same parameters, so when several apply in one frame
 * the later one wins. The current state is read in two places, to clear finished landings and
 * take-offs and to tell when space means land.
 */
#include "game/rescue/Seagull.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "game/rescue/CameraFollow.h"
#include "game/screens/Log.h"

namespace kelvorn {

void Seagull::Start() { gull = engine::Ref<engine::anim::Animator>(GetComponent<engine::anim::Animator>()); }

// Reads gull without a check; Update returns early when it is empty, so call this after that test.
bool Seagull::InState(std::initializer_list<const char*> names) const {
  std::string state = gull->GetCurrentStateName();
  for (const char* n : names)
    if (state == n) return true;
  return false;
}

void Seagull::Update() {
  if (!gull) return;
  auto& in = engine::Input::Of(runtime());
  auto set = [this](std::initializer_list<std::pair<const char*, bool>> values) {
    for (auto& [name, value] : values) gull->SetBool(name, value);
  };
  if (in.GetKeyDown("w")) set({{"walk", true}, {"idle", false}, {"landing", false}});
  // Releasing one of these keys resets the walking, eating and turning flags together, even if
  // another of them is still held. Both idle and fly become true, whichever state the gull is in.
  if (in.GetKeyUp("w") || in.GetKeyUp("e") || in.GetKeyUp("a") || in.GetKeyUp("d"))
    set({{"idle", true}, {"walk", false}, {"eat", false}, {"walkleft", false}, {"walkright", false},
         {"fly", true}, {"flyleft", false}, {"flyright", false}});
  // Must stay ahead of the space block: run after it, this would clear the takeoff flag that space
  // has just set while the gull is idle.
  if (InState({"landing", "idle", "takeoff"})) set({{"landing", false}, {"takeoff", false}});
  if (in.GetKey("space")) set({{"takeoff", true}, {"idle", false}, {"landing", false}});
  // Overrides the line before: with space held in the fly state, takeoff goes true and then false
  // again, and landing ends up true.
  if (in.GetKey("space") && InState({"fly"})) {
    Log::log("fly is current");
    set({{"fly", false}, {"landing", true}, {"takeoff", false}});
  }
  if (in.GetKeyDown("f")) set({{"glide", true}, {"fly", false}, {"takeoff", false}});
  if (in.GetKeyUp("f")) set({{"fly", true}, {"glide", false}});
  if (in.GetKeyDown("e")) set({{"idle", false}, {"eat", true}, {"fly", false}});
  // Sets the walking and the flying turn together, without asking which state the gull is in.
  if (in.GetKeyDown("a"))
    set({{"walkleft", true}, {"walkright", false}, {"walk", false}, {"idle", false}, {"flyleft", true},
         {"flyright", false}, {"fly", false}});
  if (in.GetKeyDown("d"))
    set({{"walkright", true}, {"walkleft", false}, {"walk", false}, {"idle", false}, {"flyright", true},
         {"flyleft", false}, {"fly", false}});
  // Fetched each frame; without a camera or its CameraFollow the down arrow does nothing.
  auto* follow = MainCamera ? MainCamera->GetComponent<CameraFollow>() : nullptr;
  if (follow && in.GetKeyDown("down")) follow->SetEnabled(false);
  if (follow && in.GetKeyUp("down")) follow->SetEnabled(true);
}

}  // namespace kelvorn
