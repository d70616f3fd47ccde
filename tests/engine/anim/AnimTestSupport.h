#pragma once
// Small helpers shared by the animation tests: a component that records the
// animation events it receives, and a template that puts an Animator on a
// fresh tree before it wakes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Runtime.h"

namespace anim_test {

// Registers "Ping" (no argument), "Count" (int), "Ratio" (float), "Say"
// (string) and writes each call to a shared journal as "<object>:<call>".
class EventSink : public engine::Component {
 public:
  explicit EventSink(std::vector<std::string>* journal) : _journal(journal) {}
  std::function<void()> onPing;

 protected:
  void Awake() override {
    RegisterMethod("Ping", [this] {
      Note("Ping");
      if (onPing) onPing();
    });
    RegisterMethod("Count", std::function<void(int)>([this](int v) { Note("Count " + std::to_string(v)); }));
    RegisterMethod("Ratio", std::function<void(float)>([this](float v) { Note("Ratio " + std::to_string(v)); }));
    RegisterMethod("Say", std::function<void(const std::string&)>([this](const std::string& s) { Note("Say " + s); }));
  }

 private:
  void Note(const std::string& call) { _journal->push_back(object().name() + ":" + call); }
  std::vector<std::string>* _journal;
};

// Builds a root named `name` with an Animator playing `controller`; `extra`
// adds children and components before the tree wakes.
inline engine::SceneObject& MakeAnimated(
    engine::Runtime& rt, engine::anim::ControllerPtr controller, const std::string& name = "Animated",
    const std::function<void(engine::Runtime&, engine::SceneObject&)>& extra = {}) {
  engine::SceneObject* made = rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject(name);
    root.AddComponent<engine::anim::Animator>().controller = controller;
    if (extra) extra(r, root);
    return &root;
  });
  return *made;
}

inline engine::anim::Animator& AnimatorOf(engine::SceneObject& o) {
  return *o.GetComponent<engine::anim::Animator>();
}

inline void Frames(engine::Runtime& rt, int n, double dt) {
  for (int i = 0; i < n; ++i) rt.Step(dt);
}

}  // namespace anim_test
