/*
 * Turns a moving finger into wiped pieces: PollutionWiper runs ClearPollution on the object under
 * the first touch and, touched or not, calls CheckingActiveChildren each frame. There the two
 * subclasses decide whether the pieces are gone and activate the take button.
 */
#include "game/rescue/Cleaning.h"

#include <functional>

#include "engine/core/Runtime.h"
#include "game/rescue/TakeButtonActivation.h"
#include "game/rescue/TouchRay.h"
#include "game/screens/Log.h"

namespace kelvorn {

void PollutionWiper::Update() {
  if (auto touch = TouchRay::FirstTouch(runtime())) {
    if (touch->phase == engine::TouchPhase::Moved) {
      if (auto* hit = TouchRay::Hit(runtime(), touch->position))
        StartRoutine(ClearPollution(engine::Ref<engine::SceneObject>(hit)));
    } else if (touch->phase == engine::TouchPhase::Ended) {
      if (audio) audio->Stop();
      OnLifted();
    }
  }
  CheckingActiveChildren();
}

engine::Routine PollutionWiper::ClearPollution(engine::Ref<engine::SceneObject> s) {
  // Pieces are recognised here by name but by tag in DolphinCleaning, so its pieces need both.
  if (!s || s->name().find("foo") == std::string::npos) co_return;
  if (audio && clip.size() >= 3) {
    audio->clip = clip[static_cast<std::size_t>(runtime().RandomRange(0, 3))];
    audio->Play();
  }
  if (auto* animator = s->GetComponent<engine::anim::Animator>()) animator->SetTrigger("play");
  co_await engine::WaitSeconds{1};
  // Tested again because the piece may have gone during the wait.
  if (s) s->SetActive(false);
}

void DolphinCleaning::Start() {
  takeButtonActivation = engine::Ref<TakeButtonActivation>(GetComponent<TakeButtonActivation>());
  anim = engine::Ref<engine::anim::Animator>(GetComponent<engine::anim::Animator>());
}

void DolphinCleaning::CheckingActiveChildren() {
  ts.clear();
  for (auto* o : runtime().FindObjectsWithTag("foo")) ts.emplace_back(o);
  if (ts.empty()) {
    if (takeButtonActivation) takeButtonActivation->ActivatingTakeButton();
    if (anim) anim->SetTrigger("play");
  }
}

void cleaning::OnLifted() { Log::log("not holding now "); }

void cleaning::CheckingActiveChildren() {
  int count = 0;
  std::function<void(engine::SceneObject&)> walk = [&](engine::SceneObject& o) {
    if (!o.activeSelf()) return;
    ++count;
    for (auto* child : o.children()) walk(*child);
  };
  if (fooParent && fooParent->activeInHierarchy()) walk(*fooParent);
  Log::log("pollution quatnity:  " + std::to_string(count));
  // The walk counts fooParent itself, so 1 means no active piece is left; three childless pieces
  // give 4. A missing or inactive container gives 0, which is not taken as cleared.
  if (count == 1) {
    Log::log("cleared");
    if (takeButtonActivation) takeButtonActivation->ActivatingTakeButton();
  }
}

}  // namespace kelvorn
