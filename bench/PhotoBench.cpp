// The game's QR decoder on real phone photos of codes, beside plain
// zxing-cpp: one iteration reads every photo of the folder once. The share
// of photos read is the counter "read". The folder is ../shared/qr-photos
// beside the repository, or KELVORN_PHOTOS; without it the benchmarks say so
// and skip.
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// for medians.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "apps/codes/PhotoSurvey.h"
#include "apps/codes/ReferenceReaders.h"
#include "platform/qrdecode/QrDecoder.h"

using namespace kelvorn::codes;

namespace {

struct PhotoSet {
  std::string dir, problem;
  std::vector<PhotoPicture> pictures;
};

const PhotoSet& Photos() {
  static const PhotoSet set = [] {
    PhotoSet s;
    const char* env = std::getenv("KELVORN_PHOTOS");
    s.dir = env && *env ? env : DefaultPhotoDir();
    if (!std::filesystem::is_directory(s.dir)) {
      s.problem = "no photo folder at " + s.dir + " (set KELVORN_PHOTOS)";
      return s;
    }
    try {
      for (const auto& p : ReadPhotoList(s.dir))
        if (auto picture = LoadPhoto((std::filesystem::path(s.dir) / p.file).string()))
          s.pictures.push_back(std::move(*picture));
    } catch (const std::exception& e) {
      s.problem = e.what();
    }
    if (s.problem.empty() && s.pictures.empty()) s.problem = "no readable photo in " + s.dir;
    std::cerr << (s.problem.empty() ? "photos: " + s.dir + " (" + std::to_string(s.pictures.size()) + ")" : s.problem)
              << '\n';
    return s;
  }();
  return set;
}

template <class Read>
void RunOverPhotos(benchmark::State& state, Read read) {
  const auto& set = Photos();
  if (!set.problem.empty()) {
    state.SkipWithError(set.problem.c_str());
    return;
  }
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (const auto& p : set.pictures) found += read(p);
  }
  state.counters["read"] = double(found) / set.pictures.size();
  state.counters["photos"] = double(set.pictures.size());
}

void BM_PhotosGameDecoder(benchmark::State& state) {
  auto port = platform::qrdecode::CreateDecoder();
  RunOverPhotos(state, [&](const PhotoPicture& p) {
    return port->Decode(p.rgba.data(), p.width, p.height, platform::qrdecode::RowOrder::BottomFirst).has_value();
  });
}
BENCHMARK(BM_PhotosGameDecoder)->Unit(benchmark::kMillisecond);

void BM_PhotosPlainZxing(benchmark::State& state) {
  RunOverPhotos(state, [](const PhotoPicture& p) { return !ReadWithPlainZxing(p.grey).empty(); });
}
BENCHMARK(BM_PhotosPlainZxing)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
