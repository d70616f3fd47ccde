// Frame time of the real screens at 1080 × 1920, one thread: the score
// screen and the 2D encounter, still and as played. Target: under 8 ms a
// frame.
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
// Medians before and after the fast world-face paths, the two builds run
// one after the other on the shared machine (load about 20 on 15 cores):
//   BM_ScoreScreenFrame           4.80 ms -> 4.55 ms
//   BM_Encounter2dFrame           49.2 ms -> 4.53 ms
//   BM_Encounter2dAnimatedFrame   51.1 ms -> 5.85 ms
// Before and after still pictures blit from prepared copies (opaque runs
// copied, clear texels skipped, premultiplied once), the two builds
// alternating, two runs each (load about 11 on 15 cores):
//   BM_ScoreScreenFrame           7.49 / 8.12 ms -> 2.05 / 2.51 ms
//   BM_Encounter2dFrame           5.89 / 7.03 ms -> 2.57 / 2.07 ms
//   BM_Encounter2dAnimatedFrame   6.82 / 6.47 ms -> 6.09 / 4.47 ms

#include <benchmark/benchmark.h>

#include "content/Game.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/progress/ScoreScreenController.h"
#include "game/screens/ScreenManager.h"

namespace {

kelvorn::content::GameSession::Options At1080p() {
  kelvorn::content::GameSession::Options o;
  o.beforeFirstScene = [](engine::Runtime& rt) { engine::Input::Of(rt).SetScreenSize(1080, 1920); };
  return o;
}

// Time per iteration is the frame time.
void RenderFrames(benchmark::State& state, engine::Runtime& rt) {
  engine::Texture target(1080, 1920);
  engine::Renderer::Render(rt, target);  // warm the texture caches
  for (auto _ : state) {
    engine::Renderer::Render(rt, target);
    benchmark::DoNotOptimize(target.data());
  }
}

void BM_ScoreScreenFrame(benchmark::State& state) {
  kelvorn::content::GameSession game(At1080p());
  auto& rt = game.runtime();
  kelvorn::ScreenManager::Instance()->ShowScreen<kelvorn::ScoreScreenController>(true, false);
  rt.RunFor(0.1);
  RenderFrames(state, rt);
}
BENCHMARK(BM_ScoreScreenFrame)->Unit(benchmark::kMillisecond);

void BM_Encounter2dFrame(benchmark::State& state) {
  kelvorn::content::GameSession game(At1080p());
  auto& rt = game.runtime();
  auto bag = std::make_shared<kelvorn::SharedData>();
  bag->Put(kelvorn::SharedDataKeys::ScannedAnimal, kelvorn::Animal::Dolphin);
  kelvorn::ScreenManager::Instance()->ShowScreen<kelvorn::SeeIn2dScreen>("chryste_panie", bag, false, false);
  rt.RunFor(0.5);
  RenderFrames(state, rt);
}
BENCHMARK(BM_Encounter2dFrame)->Unit(benchmark::kMillisecond);

// The same screen as the player sees it: the game steps between frames, so
// the animal, its nets and the bubbles move and the renderer's caches of
// still pictures help only with what stands still. The step is not timed.
void BM_Encounter2dAnimatedFrame(benchmark::State& state) {
  kelvorn::content::GameSession game(At1080p());
  auto& rt = game.runtime();
  auto bag = std::make_shared<kelvorn::SharedData>();
  bag->Put(kelvorn::SharedDataKeys::ScannedAnimal, kelvorn::Animal::Dolphin);
  kelvorn::ScreenManager::Instance()->ShowScreen<kelvorn::SeeIn2dScreen>("chryste_panie", bag, false, false);
  rt.RunFor(0.5);
  engine::Renderer& renderer = engine::Renderer::Of(rt);
  renderer.Render();
  for (auto _ : state) {
    state.PauseTiming();
    rt.Step(1.0 / 60);
    state.ResumeTiming();
    renderer.Render();
    benchmark::DoNotOptimize(renderer.framesRendered());
  }
}
BENCHMARK(BM_Encounter2dAnimatedFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
