// The device-camera QR path: the main thread's cost of one sampled frame,
// the worker's decode of the block, and how often codes are found in
// camera-like pictures, with ZBar reading the same pictures as a reference.
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// for medians.

#include <benchmark/benchmark.h>
#include <zbar.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/qr/CustomQRCodeDecodeController.h"
#include "game/qr/QrBlockDecode.h"
#include "platform/camera/VirtualCameraFeed.h"
#include "platform/qrdecode/QrDecoder.h"

using platform::camera::CardSettings;
using platform::camera::VirtualCameraFeed;

namespace {

constexpr int kBlock = 720, kX = 280;  // a 1280 x 720 feed's centred square

std::vector<std::uint8_t> Block(VirtualCameraFeed& feed) {
  auto px = feed.GetPixels(kX, 0, kBlock, kBlock);
  std::vector<kelvorn::Color32> block(px.size());
  kelvorn::CustomQRCodeDecodeController::ToColor32(px, block.data());
  auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
  return {bytes, bytes + block.size() * 4};
}

void Feed(VirtualCameraFeed& feed, const char* code, const CardSettings& s) {
  feed.SetSettings(s);
  if (code)
    feed.Show(code, "Seal");
  else
    feed.Hide();
  feed.Pump();
}

// ZBar on the same block, with the same inverted retry the port does.
bool ZbarFinds(const std::vector<std::uint8_t>& rgba, int side, const std::string& want) {
  std::vector<std::uint8_t> y800(static_cast<std::size_t>(side) * side);
  for (int y = 0; y < side; ++y)  // ZBar reads rows top first
    for (int x = 0; x < side; ++x) {
      const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(side - 1 - y) * side + x) * 4;
      y800[static_cast<std::size_t>(y) * side + x] =
          static_cast<std::uint8_t>((306 * p[0] + 601 * p[1] + 117 * p[2] + 512) >> 10);
    }
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  bool found = false;
  for (int pass = 0; pass < 2 && !found; ++pass) {
    if (pass == 1)
      for (auto& v : y800) v = static_cast<std::uint8_t>(255 - v);
    zbar::zbar_image_t* image = zbar::zbar_image_create();
    zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image, static_cast<unsigned>(side), static_cast<unsigned>(side));
    zbar::zbar_image_set_data(image, y800.data(), y800.size(), nullptr);
    if (zbar::zbar_scan_image(scanner, image) > 0)
      for (auto* s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s))
        if (want == zbar::zbar_symbol_get_data(s)) found = true;
    zbar::zbar_image_destroy(image);
  }
  zbar::zbar_image_scanner_destroy(scanner);
  return found;
}

// Main thread, one sampled frame: the block read as the picture's bytes and
// made opaque, as both decoders sample.
void BM_SampleFrame1280x720(benchmark::State& state) {
  VirtualCameraFeed feed;
  feed.Play();
  Feed(feed, "Kx7pQ2mZr9TbW4nL", {});
  std::vector<kelvorn::Color32> block(static_cast<std::size_t>(kBlock) * kBlock);  // allocated once, as the decoder's
  for (auto _ : state) {
    if (feed.GetPixelBytes(kX, 0, kBlock, kBlock, kelvorn::AsBytes(block)) != block.size())
      state.SkipWithError("short read");
    kelvorn::MakeOpaque(block);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock * kBlock);
}
BENCHMARK(BM_SampleFrame1280x720)->Unit(benchmark::kMillisecond);

// The same frame through float colours and their conversion, for the
// callers that want colours and as the figure the byte path replaced.
void BM_SampleFrame1280x720Floats(benchmark::State& state) {
  VirtualCameraFeed feed;
  feed.Play();
  Feed(feed, "Kx7pQ2mZr9TbW4nL", {});
  std::vector<kelvorn::Color32> block(static_cast<std::size_t>(kBlock) * kBlock);
  std::vector<engine::Color> px;  // kept between samples
  for (auto _ : state) {
    feed.GetPixelsInto(kX, 0, kBlock, kBlock, px);
    kelvorn::CustomQRCodeDecodeController::ToColor32(px, block.data());
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock * kBlock);
}
BENCHMARK(BM_SampleFrame1280x720Floats)->Unit(benchmark::kMillisecond);

// The floor: a plain copy of the block's rows, nothing converted.
void BM_SampleFrame1280x720Copy(benchmark::State& state) {
  VirtualCameraFeed feed;
  feed.Play();
  Feed(feed, "Kx7pQ2mZr9TbW4nL", {});
  const engine::Texture& picture = *feed.texture();
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kBlock) * kBlock * 4);
  for (auto _ : state) {
    for (int y = 0; y < kBlock; ++y)
      std::memcpy(&block[static_cast<std::size_t>(y) * kBlock * 4],
                  picture.data() + (static_cast<std::size_t>(y) * picture.width() + kX) * 4,
                  static_cast<std::size_t>(kBlock) * 4);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock * kBlock);
}
BENCHMARK(BM_SampleFrame1280x720Copy)->Unit(benchmark::kMillisecond);

// Worker: the decode of the 720 x 720 block, with a code in view (arg 1) or none (arg 0).
void BM_DecodeBlock(benchmark::State& state) {
  VirtualCameraFeed feed;
  feed.Play();
  const bool code = state.range(0) != 0;
  Feed(feed, code ? "Kx7pQ2mZr9TbW4nL" : nullptr, {.rotation = 12, .tiltX = 10});
  auto block = Block(feed);
  auto decoder = platform::qrdecode::CreateZxingDecoder();
  for (auto _ : state) {
    auto text = decoder->Decode(block.data(), kBlock, kBlock);
    if (text.has_value() != code) state.SkipWithError("unexpected decode result");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DecodeBlock)->Arg(1)->Arg(0)->ArgName("code")->Unit(benchmark::kMillisecond);

// Share of generated camera pictures whose code is found, for this port and ZBar.
void BM_DetectionRate(benchmark::State& state) {
  struct Condition {
    const char* name;
    CardSettings s;
  };
  const Condition conditions[] = {
      {"plain", {}},
      {"rot45", {.rotation = 45}},
      {"rot90", {.rotation = 90}},
      {"rot200", {.rotation = 200}},
      {"tilt30", {.tiltX = 30}},
      {"tilt45", {.tiltX = 45, .tiltY = 10}},
      {"far", {.distance = 2.2f}},
      {"blur2", {.blur = 2}},
      {"blur3", {.blur = 3}},
      {"noise", {.noise = 0.08f}},
      {"lowcontrast", {.contrast = 0.3f}},
      {"dark", {.brightness = -0.3f, .contrast = 0.5f}},
      {"inverted", {.inverted = true}},
      {"blur5", {.blur = 5}},
      {"noise15", {.noise = 0.15f}},
      {"contrast15", {.contrast = 0.15f}},
      {"far3", {.distance = 3}},
      {"tilt60", {.tiltX = 60}},
      {"hard", {.distance = 2, .rotation = 60, .tiltX = 35, .tiltY = 15, .blur = 2.5f, .noise = 0.1f,
                .brightness = -0.1f, .contrast = 0.35f}},
      {"mixed", {.x = 60, .y = -40, .distance = 1.4f, .rotation = 30, .tiltX = 20, .blur = 1.5f, .noise = 0.04f,
                 .contrast = 0.6f}},
  };
  const char* codes[] = {"Kx7pQ2mZr9TbW4nL", "Ab3dEf5gHi7jKl9M", "Zz0yXw1vUt2sRq3P", "mN4bV5cX6zL7kJ8h",
                         "Q1w2E3r4T5y6U7i8", "p9O8i7U6y5T4r3E2"};
  auto decoder = platform::qrdecode::CreateZxingDecoder();
  VirtualCameraFeed feed;
  feed.Play();
  for (auto _ : state) {
    int total = 0, zx = 0, zb = 0;
    for (const auto& c : conditions) {
      int zxHere = 0, zbHere = 0, n = 0;
      for (const char* code : codes) {
        CardSettings s = c.s;
        s.seed = static_cast<std::uint32_t>(++n);
        Feed(feed, code, s);
        auto block = Block(feed);
        zxHere += decoder->Decode(block.data(), kBlock, kBlock) == std::optional<std::string>(code);
        zbHere += ZbarFinds(block, kBlock, code);
      }
      state.counters[std::string("zxing_") + c.name] = double(zxHere) / n;
      state.counters[std::string("zbar_") + c.name] = double(zbHere) / n;
      total += n;
      zx += zxHere;
      zb += zbHere;
    }
    state.counters["zxing_all"] = double(zx) / total;
    state.counters["zbar_all"] = double(zb) / total;
    state.counters["pictures"] = total;
  }
}
BENCHMARK(BM_DetectionRate)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
