#pragma once
// Wiping pollution off an animal: a finger held and moved over the pieces
// scrubs them; each disappears a second after it was first touched.
// DolphinCleaning counts what is left by tag in the whole scene; cleaning
// (lower case, as the templates know it) counts under one container.

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Routine.h"

namespace kelvorn {

class TakeButtonActivation;

// The shared hold-and-wipe step.
class PollutionWiper : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> audio;
  std::vector<engine::AudioClipPtr> clip;  // at least three

 protected:
  void Update() override;
  virtual void OnLifted() {}
  virtual void CheckingActiveChildren() = 0;
  engine::Routine ClearPollution(engine::Ref<engine::SceneObject> s);
};

class DolphinCleaning : public PollutionWiper {
 public:
  engine::Ref<TakeButtonActivation> takeButtonActivation;  // from this object
  engine::Ref<engine::anim::Animator> anim;                // from this object
  std::vector<engine::Ref<engine::SceneObject>> ts;        // pieces still active

 protected:
  void Start() override;
  void CheckingActiveChildren() override;
};

class cleaning : public PollutionWiper {  // NOLINT(readability-identifier-naming): the templates' name
 public:
  engine::Ref<TakeButtonActivation> takeButtonActivation;
  engine::Ref<engine::SceneObject> fooParent;

 protected:
  void OnLifted() override;
  void CheckingActiveChildren() override;
};

}  // namespace kelvorn
