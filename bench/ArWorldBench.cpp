// Milliseconds to draw the simulated AR camera's picture of each place for
// the phone's 1080 x 1920 screen (drawn at 540 x 960 and stretched over it),
// as the camera background is redrawn on every frame the phone moves: the
// plain room, the maze park, the living room.
//
// Medians of 5 (machine load about 4), before and after the picture was
// drawn at half size in one pass over its layers:
//   place:0 (room)  8.35 ms -> 1.86 ms
//   place:1 (park)  29.6 ms -> 5.62 ms
//   place:2 (home)  25.6 ms -> 4.31 ms
//
// Earlier:
// Medians of 5 (machine load about 15 on 15 cores), before and after the
// cards' pass was left out while no card is in view:
//   place:0 (room)  13.4 ms -> 8.3 ms  (unchanged code: the load moved)
//   place:1 (park)  46.8 ms -> 29.1 ms
//   place:2 (home)  42.0 ms -> 26.1 ms

#include <benchmark/benchmark.h>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/Texture.h"
#include "platform/ar/SimulatedWorld.h"

using namespace engine;
using platform::ar::SimulatedPlace;
using platform::ar::SimulatedWorld;

namespace {

void BM_PlaceBackground(benchmark::State& state) {
  Runtime rt;
  Input::Of(rt).SetScreenSize(1080, 1920);
  auto& o = rt.CreateObject("Camera");
  auto& cam = o.AddComponent<Camera>();
  cam.fieldOfView = 60;
  auto& world = SimulatedWorld::Of(rt);
  world.SetPlace(static_cast<SimulatedPlace>(state.range(0)));
  const auto spots = world.CardSpots();
  for (std::size_t i = 0; i < spots.size(); ++i) world.ShowCard("BENCHCARD" + std::to_string(i), spots[i]);
  Texture target(1080, 1920);
  world.RenderBackground(cam, target);  // the scenery is built on the first picture
  for (auto _ : state) {
    world.Move({}, 0.5f);  // a small turn, as a moving phone redraws
    world.RenderBackground(cam, target);
    benchmark::DoNotOptimize(target.data());
  }
}
BENCHMARK(BM_PlaceBackground)->Arg(0)->Arg(1)->Arg(2)->ArgName("place")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
