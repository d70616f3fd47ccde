// Frame time of the AR encounter at the phone's 1080 x 1920, one thread:
// the real AR screen of the game's AR scene with the simulated place as the
// camera picture, the animal placed on the found floor as a player places
// it, and the screen's page over it. One iteration is one whole frame of the
// runtime (device update, where the camera picture is drawn, the game, the
// render). Target: under 8 ms.
//
//   BM_ArEncounterFrame/place:P/moving:M  P 1 park, 2 home; M 1 the phone
//                                         turns a little every frame (the
//                                         picture is redrawn), 0 it is held still
//   BM_ArEncounterBlurFrame/place:P       too close: the phone walked up to the
//                                         animal until the proximity blur is on,
//                                         then turning a little every frame
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
// KELVORN_BENCH_SHOTS=DIR writes each set-up's first timed frame there.
//
// While the phone moves, a frame draws the simulated place twice: the
// picture behind the AR camera and the camera's CPU image, which the
// AR-camera code reader's bridge converts on every frame, also during the
// encounter. Medians of 5, the code before and after the camera picture at
// half size (one pass over its layers, doubled onto the screen by a path of
// its own), the CPU image alike, the half-size blur and the faster face
// spans, the two builds one after the other (machine load about 2 on 15 cores):
//   BM_ArEncounterFrame/place:1/moving:1   75.8 ms -> 22.3 ms
//   BM_ArEncounterFrame/place:2/moving:1   59.7 ms -> 19.1 ms
//   BM_ArEncounterFrame/place:1/moving:0    6.53 ms -> 5.92 ms
//   BM_ArEncounterFrame/place:2/moving:0    6.33 ms -> 5.72 ms
//   BM_ArEncounterBlurFrame/place:1        92.0 ms -> 36.2 ms
//   BM_ArEncounterBlurFrame/place:2        84.5 ms -> 35.7 ms
// The still phone is under 8 ms; the moving one is not yet.
//
// Later, with the camera frame kept at the detail it is drawn with, one
// drawing for the screen's picture and the reader's frame, opaque worlds
// drawn nearest first, the eight-wide texel sampler and still pictures blit
// from prepared copies. The host's speed swung widely (the same binary
// 13.5 to 20.5 ms), so the before and after builds alternated, two rounds
// of medians of 5 each (before -> after, per round):
//   BM_ArEncounterFrame/place:1/moving:1   29.3 -> 20.5,  37.6 -> 19.5 ms
//   BM_ArEncounterFrame/place:2/moving:1   32.7 -> 18.3,  23.6 -> 17.4 ms
//   BM_ArEncounterFrame/place:1/moving:0   6.38 -> 4.14,  7.08 -> 6.26 ms
//   BM_ArEncounterFrame/place:2/moving:0   9.93 -> 7.07,  6.16 -> 6.80 ms
//   BM_ArEncounterBlurFrame/place:1        38.5 -> 32.2,  41.6 -> 38.8 ms
//   BM_ArEncounterBlurFrame/place:2        44.9 -> 35.1,  38.3 -> 36.1 ms
// At a quieter moment the moving park frame was 21.5 ms before and 13.0 ms
// after, the still one 5.67 -> 3.07 ms. The moving phone is still over
// 8 ms: the room's one drawing (960 x 858) and its 2.24x stretch onto the
// screen are most of what is left.
//
// Then: the corners of that drawing neither view reads left out, spans
// sampled a whole span at a time, the stretch filtering opaque rows eight
// columns at a time, sprites' clear margins cut off, the world behind a
// whole-screen blur drawn at half size, and the simulated camera's picture
// known opaque. Medians of 5, the builds before (697c39f) and after
// alternating, three rounds, pinned to one core (machine load about 6):
//   BM_ArEncounterFrame/place:1/moving:1   9.35 -> 4.96,  10.8 -> 5.76,  11.3 -> 6.10 ms
//   BM_ArEncounterFrame/place:2/moving:1   8.13 -> 4.30,  9.50 -> 4.66,  10.0 -> 5.27 ms
//   BM_ArEncounterFrame/place:1/moving:0   3.04 -> 1.69,  3.67 -> 2.01,  3.84 -> 2.29 ms
//   BM_ArEncounterFrame/place:2/moving:0   2.84 -> 1.62,  3.41 -> 2.06,  3.80 -> 2.25 ms
//   BM_ArEncounterBlurFrame/place:1        21.2 -> 8.80,  24.2 -> 8.62,  25.7 -> 9.29 ms
//   BM_ArEncounterBlurFrame/place:2        20.2 -> 8.13,  21.6 -> 7.92,  23.8 -> 8.52 ms
// The encounter's frames are under 8 ms, moving or not. Walked up too
// close, with the proximity blur over the screen, a frame was at about
// 8 ms, a fifth of it the box blur of the half-size picture. With that blur
// eight bytes at a time (AVX2), medians of 5 alternating with the build
// before it, three rounds, while another build ran (load about 9):
//   BM_ArEncounterBlurFrame/place:1        11.6 -> 14.9,  10.5 -> 9.68,  10.8 -> 9.45 ms
//   BM_ArEncounterBlurFrame/place:2        8.82 -> 9.76,  10.5 -> 8.36,  10.3 -> 8.23 ms
// (the first round's after is the noise of that moment).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "content/Game.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/encounter/SeeInArScreen.h"
#include "game/encounter/WarningPopupController.h"
#include "game/qr/QrCodeLocation.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/ar/SimulatedWorld.h"

namespace {

using platform::ar::SimulatedPlace;
using platform::ar::SimulatedWorld;
constexpr double kFrame = 1.0 / 60;

// The encounter as a player reaches it: the animal's code read in the
// place, the floor found by walking, the animal placed with a tap.
struct ArEncounter {
  platform::ar::ScopedSimulatedDevice device{platform::ar::SimulatedDevice{}};
  kelvorn::content::GameSession game;
  engine::Runtime& rt;
  SimulatedWorld& world;
  kelvorn::SeeInArScreen* screen = nullptr;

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
    rt.RunFor(0.1, kFrame);
    auto bag = std::make_shared<kelvorn::SharedData>();
    bag->Put(kelvorn::SharedDataKeys::ScannedAnimal, kelvorn::Animal::Dolphin);
    bag->Put(kelvorn::SharedDataKeys::QrScannedLocation,
             place == SimulatedPlace::Park ? kelvorn::QrCodeLocation::Labyrinth : kelvorn::QrCodeLocation::Home);
    kelvorn::ScreenManager::Instance()->ShowScreen<kelvorn::SeeInArScreen>(kelvorn::SceneNames::ArScene, bag, false,
                                                                          false);
    Steps(60);
    screen = dynamic_cast<kelvorn::SeeInArScreen*>(kelvorn::ScreenManager::Instance()->ActiveScreen());
    if (!screen) {
      Fail("the AR screen did not open");
      return;
    }
    if (screen->warningPopupController && screen->warningPopupController->popup &&
        screen->warningPopupController->popup->activeSelf())
      Tap(screen->warningPopupController->okBtn->GetComponent<engine::ui::RectTransform>()->WorldCenter());
    for (int i = 0; i < 200 && world.planes().empty(); ++i) {  // walk until the floor is found
      world.Walk({0, 0, 0.01f});
      Steps(1);
    }
    Steps(90);  // the coaching turns to tap-to-place
    Tap({engine::Screen::width() * 0.5f, engine::Screen::height() * 0.3f});
    if (!screen->placed()) {
      Fail("the animal was not placed");
      return;
    }
    Steps(60);
    engine::Renderer::Of(rt).SetEnabled(true);
    Steps(2);
  }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) {
      rt.Step(kFrame);
      rt.WaitForJobs();  // the coaching clips decode on a worker
    }
  }
  void Tap(engine::Vec2 at) {
    engine::Input::Of(rt).Tap(at);
    Steps(2);
  }
  void Fail(const char* why) {
    engine::LogError(why);
    screen = nullptr;
  }

  // Walks towards the placed animal until the blur plane blurs.
  bool WalkUntilBlurred() {
    auto strength = [&] {
      engine::SceneObject* blur = rt.FindWithTag("blur");
      auto* quad = blur ? blur->GetComponent<engine::QuadRenderer>() : nullptr;
      return quad && quad->material ? quad->material->GetFloat("_BlurStrength") : 0.0f;
    };
    for (int i = 0; i < 600 && strength() <= 0; ++i) {
      world.Walk({0, 0, 0.01f});
      Steps(1);
    }
    return strength() > 0;
  }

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
    e.rt.Step(kFrame);
    benchmark::DoNotOptimize(engine::Renderer::Of(e.rt).framesRendered());
  }
}

void BM_ArEncounterFrame(benchmark::State& state) {
  ArEncounter e(static_cast<SimulatedPlace>(state.range(0)));
  if (!e.screen) return state.SkipWithError("the encounter could not be set up");
  Frames(state, e, state.range(1) != 0, "frame");
}
BENCHMARK(BM_ArEncounterFrame)
    ->ArgsProduct({{1, 2}, {1, 0}})
    ->ArgNames({"place", "moving"})
    ->Unit(benchmark::kMillisecond);

void BM_ArEncounterBlurFrame(benchmark::State& state) {
  ArEncounter e(static_cast<SimulatedPlace>(state.range(0)));
  if (!e.screen) return state.SkipWithError("the encounter could not be set up");
  if (!e.WalkUntilBlurred()) return state.SkipWithError("walking up to the animal never switched the blur on");
  e.Steps(1);
  Frames(state, e, true, "blur");
}
BENCHMARK(BM_ArEncounterBlurFrame)->Arg(1)->Arg(2)->ArgName("place")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
