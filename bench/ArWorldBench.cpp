// Milliseconds to draw the simulated AR camera's picture of each place for
// the phone's 1080 x 1920 screen (drawn at 540 x 960 and stretched over it),
// as the camera background is redrawn on every frame the phone moves: the
// plain room, the maze park, the living room.
//
// BM_BackgroundStretch, medians of 5 (machine load about 8), three
// interleaved runs, before and after an opaque picture's rows were lerped
// onto the screen's columns straight from the source, eight at a time:
//   mode:1 (stretched 2.24 times)  3.91 / 2.92 / 3.12 ms -> 1.15 / 1.27 / 0.83 ms
//   mode:0 (doubled, same code)    1.88 / 1.71 / 1.51 ms -> 1.06 / 2.04 / 1.01 ms
// What is left is mostly memory: the screen's 8 MB written, the source's
// rows read. Doubling 32 bytes at a time (AVX2) instead of 16 came out
// slower here (1.3-1.4 -> 2.0-2.8 ms), so it stays as it is; doubling an
// RGBA8 picture's rows where they lie, without copying them first, gave
// mode:0 1.20 -> 1.09 ms (medians of ten interleaved medians of 5, load
// about 3).
//
// Medians of 5 (machine load about 9), two interleaved runs, before and
// after the CPU image was kept at half size (this picture's own drawing is
// the same code, so these are the noise):
//   place:0 (room)  2.16 / 3.27 ms -> 3.72 / 3.47 ms
//   place:1 (park)  6.69 / 7.06 ms -> 6.74 / 6.63 ms
//   place:2 (home)  5.23 / 5.30 ms -> 4.93 / 5.99 ms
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
#include "engine/render/Painter.h"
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


// Whether one drawing could serve both pictures of a moving phone. The
// screen's picture (60 degrees tall, 540 x 960, about 831 pixels a unit of
// tangent) and the CPU image (40 degrees tall, 960 x 540, about 742) share
// the device's pose, so one picture of the union of the two views holds
// both:
//   mode:0  the two pictures as drawn now
//   mode:1  the union at the CPU image's density, 960 x 858: the CPU image
//           its middle rows, the screen's view its middle 482 columns
//           (stretched 2.24 times onto the screen, see BM_BackgroundStretch)
//   mode:2  the union at the screen's density, 1076 x 960: the screen's
//           view its middle 540 columns, the CPU image its middle rows
//           (to be resampled to 960 x 540)
// Medians of 5, one run (machine load about 5 on 15 cores):
//   place:1 (park)  mode:0 16.4 ms   mode:1 10.1 ms   mode:2 12.5 ms
//   place:2 (home)  mode:0 10.2 ms   mode:1 7.76 ms   mode:2 10.2 ms
//   stretch         mode:0 1.03 ms   mode:1 3.53 ms
// So the union at the CPU image's density, which the AR camera now draws
// while the code reader asks for frames: it saves more in drawing than
// the wider stretch costs, and the CPU image within it is all but the one
// drawn alone (a few pixels a level off).
void BM_CameraPicturesOfAMovingPhone(benchmark::State& state) {
  Runtime rt;
  Input::Of(rt).SetScreenSize(1080, 1920);
  auto& o = rt.CreateObject("Camera");
  auto& cam = o.AddComponent<Camera>();
  auto& world = SimulatedWorld::Of(rt);
  world.SetPlace(static_cast<SimulatedPlace>(state.range(0)));
  const auto spots = world.CardSpots();
  for (std::size_t i = 0; i < spots.size(); ++i) world.ShowCard("BENCHCARD" + std::to_string(i), spots[i]);
  Texture screen(540, 960), cpu(960, 540), both(960, 858), wide(1076, 960);
  cam.fieldOfView = 60;
  world.RenderView(cam, screen);
  for (auto _ : state) {
    world.Move({}, 0.5f);
    if (state.range(1) == 0) {
      cam.fieldOfView = 60;
      world.RenderView(cam, screen);
      cam.fieldOfView = 40;
      world.RenderView(cam, cpu);
    } else {
      cam.fieldOfView = 60;
      world.RenderView(cam, state.range(1) == 1 ? both : wide);
    }
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(BM_CameraPicturesOfAMovingPhone)
    ->ArgsProduct({{1, 2}, {0, 1, 2}})
    ->ArgNames({"place", "mode"})
    ->Unit(benchmark::kMillisecond);

// What the screen pays to stretch its picture: doubled whole (mode:0) or
// the union's middle columns stretched 2.24 times (mode:1).
void BM_BackgroundStretch(benchmark::State& state) {
  Texture screen(1080, 1920), half(540, 960), both(960, 858);
  half.Fill(Color::Bytes(120, 160, 90));
  both.Fill(Color::Bytes(120, 160, 90));
  for (auto _ : state) {
    Painter painter(screen);
    if (state.range(0) == 0) painter.DrawTexture({0, 0, 1080, 1920}, half);
    else painter.DrawTexture({0, 0, 1080, 1920}, both, Color::White(), {239.0f / 960, 0, 482.0f / 960, 1});
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(BM_BackgroundStretch)->Arg(0)->Arg(1)->ArgName("mode")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
