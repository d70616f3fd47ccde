#pragma once
// A small encounter for the rescue interactions: the AR support check, a
// camera looking down +z, the two tagged Take buttons, and a finger.
//
// Every animation controller here holds "play" as a pending trigger (one
// state, no transitions), so a test reads what was fired.

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecorderOutput.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Collider.h"
#include "game/qr/ArSupportChecker.h"
#include "platform/ar/SimulatedDevice.h"

namespace rescue_test {

constexpr double kFrame = 1.0 / 64;  // sums of it are exact

inline engine::anim::ControllerPtr HoldsPlay() {
  engine::anim::ControllerBuilder b;
  b.Trigger("play");
  b.State("Still").Default();
  return b.Build();
}

inline engine::AudioClipPtr Clip(const std::string& name, double seconds = 2) {
  std::vector<float> samples(static_cast<std::size_t>(8000 * seconds), 0.1f);
  return engine::AudioClip::FromFloats(name, 8000, 1, samples);
}

inline platform::ar::SimulatedDevice Phone(platform::ar::DeviceAvailability availability, int checkFrames = 1) {
  platform::ar::SimulatedDevice d;
  d.availability = availability;
  d.checkFrames = checkFrames;
  return d;
}

struct RescueScene {
  platform::ar::ScopedSimulatedDevice device;
  engine::LogCapture log;
  std::shared_ptr<engine::RecorderOutput> audio = std::make_shared<engine::RecorderOutput>();
  engine::Runtime rt;
  engine::Camera* camera = nullptr;
  engine::SceneObject* take2d = nullptr;
  engine::SceneObject* takeAr = nullptr;

  explicit RescueScene(platform::ar::SimulatedDevice phone = Phone(platform::ar::DeviceAvailability::Unsupported),
                       bool withButtons = true)
      : device(phone) {
    engine::AudioSystem::Of(rt).SetOutput(audio);
    rt.Seed(5);
    rt.RegisterScene("Encounter", [this, withButtons](engine::Runtime& r, engine::Scene&) {
      r.CreateObject("Managers").AddComponent<kelvorn::ArSupportChecker>();
      auto& cam = r.CreateObject("Camera");
      cam.SetTag(engine::Camera::kMainCameraTag);
      cam.SetPosition({0, 0, -10});
      camera = &cam.AddComponent<engine::Camera>();
      if (withButtons) {
        take2d = &Button(r, "Take2d", "take_2d");
        takeAr = &Button(r, "TakeAr", "take_ar");
      }
    });
    rt.LoadScene("Encounter");
  }

  static engine::SceneObject& Button(engine::Runtime& r, const char* name, const char* tag) {
    auto& o = r.CreateObject(name);
    o.SetTag(tag);
    o.AddComponent<engine::anim::Animator>().controller = HoldsPlay();
    return o;
  }

  static bool Fired(engine::SceneObject* o) {
    auto* animator = o ? o->GetComponent<engine::anim::Animator>() : nullptr;
    return animator && animator->GetTrigger("play");
  }
  static void Rearm(engine::SceneObject* o) { o->GetComponent<engine::anim::Animator>()->ResetTrigger("play"); }

  // What the encounter's entry has usually done by the time a template
  // wakes: the AR question is answered.
  void AnswerArQuestion() {
    auto& asker = rt.CreateObject("Asker").AddComponent<engine::Component>();
    bool answered = false;
    asker.StartRoutine(kelvorn::ArSupportChecker::Instance()->IsArSupported([&](bool) { answered = true; }));
    rt.RunUntil([&] { return answered; }, 1, kFrame);
  }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) rt.Step(kFrame);
  }
  void RunTo(double t) {
    while (rt.time().unscaledTime + kFrame <= t + 1e-9) rt.Step(kFrame);
  }
  double now() const { return rt.time().unscaledTime; }

  engine::Vec2 ScreenPoint(const engine::SceneObject& o) const {
    engine::Vec3 p = camera->WorldToScreenPoint(o.position());
    return {p.x, p.y};
  }

  /* the finger: each call feeds one frame and steps it */
  engine::Input& input() { return engine::Input::Of(rt); }
  void Down(engine::Vec2 p, int finger = 0) {
    input().TouchDown(finger, p);
    rt.Step(kFrame);
  }
  // A finger held on p and wiggled by a pixel, so every frame is a move.
  void Wiggle(engine::Vec2 p, int frames, int finger = 0) {
    for (int i = 0; i < frames; ++i) {
      _wiggle = !_wiggle;
      input().TouchMove(finger, {p.x + (_wiggle ? 1.0f : -1.0f), p.y});
      rt.Step(kFrame);
    }
  }
  void Up(engine::Vec2 p, int finger = 0) {
    input().TouchUp(finger, p);
    rt.Step(kFrame);
  }
  void Cancel(int finger = 0) {
    input().TouchCancel(finger);
    rt.Step(kFrame);
  }

 private:
  bool _wiggle = false;
};

}  // namespace rescue_test
