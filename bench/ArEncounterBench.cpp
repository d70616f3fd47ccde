// Frame time of the AR encounter at the phone's 1080 x 1920, one thread:
// the simulated world as the camera picture, an animal standing on the
// ground in front of the phone and the encounter's page over it. One
// iteration is one whole frame of the runtime (device update, where the
// camera picture is drawn, the game, the render). Target: under 8 ms.
//
//   BM_ArEncounterFrame/place:P/moving:M  P 1 park, 2 home; M 1 the phone
//                                         turns a little every frame (the
//                                         picture is redrawn), 0 it is held still
//   BM_ArEncounterBlurFrame/place:P       too close: the proximity blur over
//                                         the whole view, the phone moving
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "content/Game.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"
#include "game/encounter/AnimalController.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/qr/ARCamera4QRCode.h"
#include "game/screens/ScreenManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/ARSessionOrigin.h"
#include "platform/ar/SimulatedWorld.h"

namespace {

using platform::ar::SimulatedPlace;
using platform::ar::SimulatedWorld;

// The encounter as the player meets it: the 2D screen's page and animal,
// seen through the AR camera over the simulated place instead of the fixed
// backdrop.
struct ArEncounter {
  kelvorn::content::GameSession game;
  engine::Runtime& rt;
  SimulatedWorld& world;

  explicit ArEncounter(SimulatedPlace place)
      : game([] {
          kelvorn::content::GameSession::Options o;
          o.beforeFirstScene = [](engine::Runtime& r) { engine::Input::Of(r).SetScreenSize(1080, 1920); };
          return o;
        }()),
        rt(game.runtime()),
        world(SimulatedWorld::Of(rt)) {
    world.SetPlace(place);
    const auto spots = world.CardSpots();
    for (std::size_t i = 0; i < spots.size(); ++i) world.ShowCard("BENCHCARD" + std::to_string(i), spots[i]);
    auto bag = std::make_shared<kelvorn::SharedData>();
    bag->Put(kelvorn::SharedDataKeys::ScannedAnimal, kelvorn::Animal::Dolphin);
    kelvorn::ScreenManager::Instance()->ShowScreen<kelvorn::SeeIn2dScreen>("chryste_panie", bag, false, false);
    rt.RunFor(0.2);
    if (auto* backdrop = rt.Find("NonArBackgroundPlane")) backdrop->SetActive(false);
    for (auto* s : rt.FindObjectsOfType<platform::ar::ARSession>(true)) s->SetEnabled(true);
    for (auto* o : rt.FindObjectsOfType<platform::ar::ARSessionOrigin>(true)) o->SetEnabled(true);
    // The scan that led here has stopped reading codes from the camera.
    for (auto* bridge : rt.FindObjectsOfType<kelvorn::ARCamera4QRCode>(true)) bridge->KillCam();
    // The animal 1.6 m ahead on the ground, turned to the phone.
    for (auto* animal : rt.FindObjectsOfType<kelvorn::AnimalController>()) {
      auto& o = animal->object();
      const engine::Vec3 ahead = world.devicePose().forward();
      const engine::Vec3 level = engine::Vec3{ahead.x, 0, ahead.z}.Normalized();
      o.SetPosition(engine::Vec3{world.devicePose().position.x, 0, world.devicePose().position.z} + level * 1.6f);
      o.SetRotation(engine::Quat::Euler({0, world.deviceYaw(), 0}));
      o.SetLocalScale({0.35f, 0.35f, 0.35f});
    }
    rt.RunFor(0.5);  // the session starts tracking; the first picture is drawn
    engine::Renderer::Of(rt).SetEnabled(true);
    rt.Step(1.0 / 60);
  }

  // KELVORN_BENCH_SHOTS=DIR: the frame as it is timed, to look at.
  void Shot(const std::string& name) {
    if (const char* dir = std::getenv("KELVORN_BENCH_SHOTS"))
      engine::Renderer::Of(rt).Screenshot(std::string(dir) + "/" + name + ".png");
  }
};

void Frames(benchmark::State& state, ArEncounter& e, bool moving, const std::string& shot) {
  e.Shot(shot + "_place" + std::to_string(state.range(0)));
  float turn = 0.5f;
  for (auto _ : state) {
    if (moving) {
      state.PauseTiming();
      e.world.Move({}, turn);  // a small turn each way, so the view stays on the animal
      turn = -turn;
      state.ResumeTiming();
    }
    e.rt.Step(1.0 / 60);
    benchmark::DoNotOptimize(engine::Renderer::Of(e.rt).framesRendered());
  }
}

void BM_ArEncounterFrame(benchmark::State& state) {
  ArEncounter e(static_cast<SimulatedPlace>(state.range(0)));
  Frames(state, e, state.range(1) != 0, "frame");
}
BENCHMARK(BM_ArEncounterFrame)
    ->ArgsProduct({{1, 2}, {1, 0}})
    ->ArgNames({"place", "moving"})
    ->Unit(benchmark::kMillisecond);

void BM_ArEncounterBlurFrame(benchmark::State& state) {
  ArEncounter e(static_cast<SimulatedPlace>(state.range(0)));
  // The blur plane just in front of the camera, at the strength the
  // proximity blur holds over nearly all of its zone.
  engine::Camera* cam = engine::Camera::main(e.rt);
  auto& plane = e.rt.CreateObject("BenchBlurPlane", &cam->object());
  plane.SetLocalPosition({0, 0, 0.5f});  // beyond the near plane, over the whole view
  auto& q = plane.AddComponent<engine::QuadRenderer>();
  q.color = engine::Color{1, 1, 1, 0.08f};
  q.size = {1, 1};
  q.material = std::make_shared<engine::Material>("Blur");
  q.material->SetFloat("_BlurStrength", 0.008f);
  e.rt.Step(1.0 / 60);
  Frames(state, e, true, "blur");
}
BENCHMARK(BM_ArEncounterBlurFrame)->Arg(1)->Arg(2)->ArgName("place")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
