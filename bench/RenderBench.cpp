// Frame time of the software renderer on a stand-in for the busiest 2D
// screen (the 1080 × 1920 score screen): a full-screen background, ~20
// images and ~10 text blocks under one canvas, drawn through the same path
// as the game (Renderer::Render over the runtime's canvases). Plus the
// painter's building blocks on their own.
//
// Medians before and after the fast world-face paths (5 repetitions, the
// two builds one after the other, machine load about 20 on 15 cores):
//   BM_WorldQuadFullScreen        30.5 ms -> 13.1 ms
//   BM_BlitFullScreen/1080/1      1.38 ms -> 1.41 ms  (memory bound)
//   BM_BlitFullScreen/540/1       9.77 ms -> 4.73 ms
//   BM_BlitFullScreen/540/0       3.62 ms -> 2.57 ms
//   BM_BlitMovingCard             2.89 ms -> 1.52 ms
//
// The blur plane at the proximity blur's strength (9 pixels at 1080 wide),
// medians of 5, before and after the blur's rows pass took a pixel at a time
// and the scratch copies went: 39.6 ms -> 10.4 ms (1.55 ms without blur).
//
// Medians of 5 (machine load about 4), before and after the doubled blit's
// own path, the half-size blur and the two-at-a-time face spans:
//   BM_BlitFullScreen/540/1                     3.76 ms -> 1.38 ms
//   BM_BlurPlaneFullScreen/strength_per_mille:8  9.64 ms -> 5.39 ms
//   BM_WorldQuadFullScreen                      13.4 ms -> 11.9 ms
//
// Medians of 5 (machine load about 9), the two builds interleaved, before and
// after the texel sampler took eight pixels a step (two before):
//   BM_SampleRun/minified:0/portable:0   3.67 us -> 1.96 us
//   BM_SampleRun/minified:1/portable:0   3.56 us -> 2.09 us
//   the portable four-wide path on its own (portable:1): 2.87 us and 2.90 us
//
// Medians (the machine shared and noisy: single runs varied up to 2x), before
// and after a span's segments went to the sampler in one call, their ends
// solved four at a time and opaque texels sampled straight into the picture:
//   BM_WorldQuadFullScreen   14.3 ms -> 12.5 ms  (5 interleaved runs of 5)
//   BM_SampleSegments/minified:0/portable:0  1.57 us against BM_SampleRun's
//   2.81 us in the same binary, minified:1 1.67 us against 2.74 us (the same
//   row, the per-call set-up gone); the portable paths alike (2.9-3.0 us).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Painter.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sampler.h"
#include "engine/render/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

TexturePtr Picture(int w, int h, bool alpha) {
  auto t = std::make_shared<Texture>(w, h, alpha ? TextureFormat::RGBA8 : TextureFormat::RGB8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = (x - w / 2.0f) / w, dy = (y - h / 2.0f) / h;
      const float a = alpha ? std::clamp(1.5f - 4 * (dx * dx + dy * dy) * 2, 0.0f, 1.0f) : 1.0f;
      t->SetPixel(x, y, {x / float(w), y / float(h), 0.6f, a});
    }
  return t;
}

struct ScoreScreen {
  Runtime rt;
  ScoreScreen() {
    Input::Of(rt).SetScreenSize(1080, 1920);
    auto& cam = rt.CreateObject("Main Camera");
    cam.SetTag(Camera::kMainCameraTag);
    cam.AddComponent<Camera>();
    auto& canvas = rt.CreateObject("Canvas").AddComponent<ui::Canvas>();
    canvas.object().AddComponent<ui::CanvasScaler>().referenceResolution = {1080, 1920};
    auto element = [&](const std::string& name, Rect r) -> SceneObject& {
      auto& o = rt.CreateObject(name, &canvas.object());
      o.AddComponent<ui::RectTransform>().Place({0, 0}, {r.x, r.y}, {r.width, r.height}, {0, 0});
      return o;
    };
    // Background painted at half resolution, scaled up bilinearly.
    element("Background", {0, 0, 1080, 1920}).AddComponent<ui::Image>().sprite = Picture(540, 960, false);
    // Panels, animal icons and buttons: 20 images, most with soft alpha edges.
    auto icon = Picture(256, 256, true);
    auto panel = Picture(64, 64, false);
    auto& frame = element("Panel", {60, 300, 960, 1300}).AddComponent<ui::Image>();
    frame.sprite = panel;
    frame.color = {1, 1, 1, 0.85f};
    element("Header", {0, 1700, 1080, 220}).AddComponent<ui::Image>().color = Color::Bytes(20, 60, 120);
    for (int i = 0; i < 15; ++i)
      element("Icon" + std::to_string(i), {100.0f + (i % 5) * 180, 600.0f + (i / 5) * 220, 160, 160})
          .AddComponent<ui::Image>()
          .sprite = icon;
    for (int i = 0; i < 3; ++i)
      element("Button" + std::to_string(i), {90.0f + i * 320, 80, 260, 140}).AddComponent<ui::Image>().color =
          Color::Bytes(240, 160, 30);
    // Ten texts: title, score, time, counts and button labels.
    const char* texts[] = {"Twój wynik", "1250", "Czas gry: 00:42:17", "Uratowane zwierzęta: 18 z 25",
                           "Gratulacje! Uratowałeś foki, żółwie i wieloryby.", "Wyślij wynik", "Ranking",
                           "Menu", "Kelvorn AR", "Sezon 2026"};
    const int sizes[] = {80, 140, 48, 48, 40, 44, 44, 44, 36, 32};
    for (int i = 0; i < 10; ++i) {
      auto& t = element("Text" + std::to_string(i), {100, 1500.0f - i * 130, 880, 120}).AddComponent<ui::Text>();
      t.text = texts[i];
      t.fontSize = sizes[i];
      t.color = Color::White();
      t.alignment = ui::TextAnchor::MiddleCenter;
    }
  }
};

void BM_ScoreScreenFrame(benchmark::State& state) {
  ScoreScreen screen;
  Renderer& r = Renderer::Of(screen.rt);
  r.Render();  // warm the glyph cache
  for (auto _ : state) {
    r.Render();
    benchmark::DoNotOptimize(r.framesRendered());
  }
}
BENCHMARK(BM_ScoreScreenFrame)->Unit(benchmark::kMillisecond);

void BM_WorldQuadFullScreen(benchmark::State& state) {
  // The AR view: camera image as background plus an animal card filling most of the screen.
  Runtime rt;
  Input::Of(rt).SetScreenSize(1080, 1920);
  auto& cam = rt.CreateObject("Main Camera");
  cam.SetTag(Camera::kMainCameraTag);
  cam.AddComponent<Camera>().backgroundTexture = Picture(960, 540, false);
  auto& card = rt.CreateObject("Card");
  card.SetPosition({0, 0, 2});
  card.SetEulerAngles({10, 20, 0});
  auto& q = card.AddComponent<QuadRenderer>();
  q.texture = Picture(512, 512, true);
  q.size = {1.2f, 1.8f};
  Renderer& r = Renderer::Of(rt);
  for (auto _ : state) {
    r.Render();
    benchmark::DoNotOptimize(r.framesRendered());
  }
}
BENCHMARK(BM_WorldQuadFullScreen)->Unit(benchmark::kMillisecond);

void BM_BlurPlaneFullScreen(benchmark::State& state) {
  // Too close to the animal: the camera image with the blur plane over the
  // whole view, at the strongest blur the proximity blur sets (9 pixels).
  Runtime rt;
  Input::Of(rt).SetScreenSize(1080, 1920);
  auto& cam = rt.CreateObject("Main Camera");
  cam.SetTag(Camera::kMainCameraTag);
  cam.AddComponent<Camera>().backgroundTexture = Picture(960, 540, false);
  auto& plane = rt.CreateObject("BlurPlane");
  plane.SetPosition({0, 0, 0.5f});
  auto& q = plane.AddComponent<QuadRenderer>();
  q.color = Color::Clear();
  q.size = {2, 3};
  q.material = std::make_shared<Material>("Blur");
  q.material->SetFloat("_BlurStrength", state.range(0) / 1000.0f);
  Renderer& r = Renderer::Of(rt);
  for (auto _ : state) {
    r.Render();
    benchmark::DoNotOptimize(r.framesRendered());
  }
}
BENCHMARK(BM_BlurPlaneFullScreen)->Arg(0)->Arg(8)->ArgName("strength_per_mille")->Unit(benchmark::kMillisecond);

void BM_BlitFullScreen(benchmark::State& state) {
  // range(0): source width (1080 is 1:1, 540 a 2× upscale); range(1): 1 bilinear, 0 nearest
  const int sw = static_cast<int>(state.range(0));
  auto src = Picture(sw, sw * 16 / 9, false);
  Texture screen(1080, 1920);
  Painter p(screen);
  const Filter f = state.range(1) ? Filter::Bilinear : Filter::Nearest;
  for (auto _ : state) {
    p.DrawTexture({0, 0, 1080, 1920}, *src, Color::White(), {0, 0, 1, 1}, f);
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(BM_BlitFullScreen)->Args({1080, 1})->Args({540, 1})->Args({540, 0})->Unit(benchmark::kMillisecond);

void BM_BlitMovingCard(benchmark::State& state) {
  // An animal picture with soft edges, scaled up by a quarter and moving by
  // a fraction of a pixel every frame, over an opaque screen.
  auto src = Picture(512, 512, true);
  Texture screen(1080, 1920);
  Painter p(screen);
  p.Clear(Color::Bytes(20, 60, 120));
  float y = 820;
  for (auto _ : state) {
    p.DrawTexture({225.7f, y, 628.5f, 628.5f}, *src);
    y += 0.37f;
    if (y > 840) y = 820;
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(BM_BlitMovingCard)->Unit(benchmark::kMillisecond);

void BM_TextBlock(benchmark::State& state) {
  Texture screen(1080, 400);
  TextStyle s;
  s.size = 48;
  s.color = Color::White();
  s.alignment = TextAnchor::MiddleCenter;
  auto& text = TextRenderer::Shared();
  for (auto _ : state) {
    text.Draw(screen, {40, 40, 1000, 320}, "Gratulacje! Uratowałeś foki, żółwie i wieloryby z sieci.", s);
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(BM_TextBlock)->Unit(benchmark::kMicrosecond);

// A square sprite of premultiplied noise, translucent in places.
std::vector<std::uint32_t> NoiseSprite(int size) {
  std::vector<std::uint32_t> tex(static_cast<std::size_t>(size) * size);
  std::uint32_t seed = 1;
  for (auto& t : tex) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint32_t a = seed >> 24;
    t = pixel::Pack(((seed >> 4) & 0xFF) * a / 255, ((seed >> 12) & 0xFF) * a / 255, (seed & 0xFF) * a / 255, a);
  }
  return tex;
}

// The world faces' texel sampler alone: a 1080-pixel row in the renderer's
// 8-pixel segments over a 512 × 512 sprite, a fraction of a texel a pixel
// (magnified, the near park) or several (minified, the far park).
void BM_SampleRun(benchmark::State& state) {
  constexpr int kSize = 512, kRun = 8, kRow = 1080;
  const std::vector<std::uint32_t> tex = NoiseSprite(kSize);
  const bool minified = state.range(0) != 0;
  const auto run = state.range(1) ? pixel::sampler::RunPortable : pixel::SampleRun;
  const std::int32_t dS = minified ? 0x2C000 : 0x4000, dT = minified ? 0x9000 : 0x1800;
  std::vector<std::uint32_t> out(kRow);
  for (auto _ : state) {
    std::int32_t S = 0x8000, T = 0x10000;
    for (int px = 0; px < kRow; px += kRun) {
      run(tex.data(), kSize, S, T, dS, dT, kRun, out.data() + px);
      S = (S + dS * kRun) % ((kSize - 40) << 16);  // room for the next run's steps
      T = (T + dT * kRun) % ((kSize - 40) << 16);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_SampleRun)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"minified", "portable"})
    ->Unit(benchmark::kMicrosecond);

// The same row as BM_SampleRun through the whole-span sampler: its
// segments listed once, then sampled by one call.
void BM_SampleSegments(benchmark::State& state) {
  constexpr int kSize = 512, kRun = 8, kRow = 1080;
  const std::vector<std::uint32_t> tex = NoiseSprite(kSize);
  const bool minified = state.range(0) != 0;
  const auto segments = state.range(1) ? pixel::sampler::SegmentsPortable : pixel::SampleSegments;
  const std::int32_t dS = minified ? 0x2C000 : 0x4000, dT = minified ? 0x9000 : 0x1800;
  std::vector<std::uint32_t> out(kRow);
  std::vector<pixel::Segment> list;
  std::int32_t S = 0x8000, T = 0x10000;
  for (int px = 0; px < kRow; px += kRun) {
    list.push_back({S, T, dS, dT, kRun, out.data() + px});
    S = (S + dS * kRun) % ((kSize - 40) << 16);
    T = (T + dT * kRun) % ((kSize - 40) << 16);
  }
  for (auto _ : state) {
    segments(tex.data(), kSize, list.data(), static_cast<int>(list.size()));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_SampleSegments)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"minified", "portable"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
