// The preference store on its real SQLite file: the save behind every Take
// (the whole state in one fully synced transaction) and the load at
// start-up, both with the entries a game leaves in the store.
//
// The file lives in a fresh folder under the temporary directory (TMPDIR),
// so the figures are those of that disk: a save waits for the disk to sync.
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// for medians.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/PrefsFolder.h"
#include "game/animals/Animal.h"
#include "game/progress/GameProgress.h"
#include "game/progress/PrefsKey.h"
#include "game/rescue/SwipeInput.h"
#include "game/screens/OnBoardingController.h"

namespace {

using kelvorn::Animal;
using kelvorn::GameProgress;
using kelvorn::PrefsKey;
using kelvorn::QrCodeLocation;

// A folder of its own, gone with the benchmark.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvorn-prefs-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// What the store holds after a finished maze game with the instructions
// seen: every animal's mark (three of them taken on the 2D screen), both
// timestamps, the sent flag, the onboarding and info entries and both
// interaction counters. Written through the game's own calls where it has
// them, each of which saves, as in a game.
void WriteFinishedGame(engine::PreferenceStore& prefs) {
  prefs.SetString(PrefsKey::GAME_START_TIMESTAMP, "1766664000000");
  prefs.SetInt(PrefsKey::INFO_VIEWED, 1);
  prefs.SetInt(PrefsKey::AUTO_PLAY, 1);
  prefs.SetInt(PrefsKey::CURRENT_QR, 0);
  prefs.SetString(kelvorn::OnBoardingController::OnBoardingKey, kelvorn::OnBoardingController::DontShow);
  prefs.SetInt(kelvorn::SwipeInput::kCounterKey, 2);
  prefs.SetInt("AnoplogasterRubbish", 3);  // the tap-count key authored on the angler fish's template
  for (Animal a : kelvorn::AllAnimals) {
    if (a == Animal::None) continue;
    const bool in2d = a == Animal::Seagull || a == Animal::Crab || a == Animal::Seahorse;
    GameProgress::MarkCollected(prefs, a, in2d ? QrCodeLocation::None : QrCodeLocation::Labyrinth);
  }
  prefs.SetString(PrefsKey::GAME_FINISH_TIMESTAMP, "1766667123456");
  prefs.SetString(PrefsKey::SCREEN, kelvorn::Appstrings::SCORE);
  prefs.SetString(PrefsKey::SENT_SCORE_KEY, "");
  prefs.Save();
}

// One Take: the animal's mark written and the whole store saved.
void BM_PrefsSaveOnTake(benchmark::State& state) {
  TempFolder dir;
  engine::PrefsFolder folder(dir.path);
  if (folder.outcome() != engine::PrefsFolder::Outcome::Saved) {
    state.SkipWithError(("no preference file: " + folder.problem()).c_str());
    return;
  }
  auto prefs = folder.TakeStore();
  WriteFinishedGame(*prefs);
  bool home = false;
  for (auto _ : state) {
    home = !home;  // a changed value every time, so every save writes
    GameProgress::MarkCollected(*prefs, Animal::Seal, home ? QrCodeLocation::Home : QrCodeLocation::Labyrinth);
  }
  state.counters["entries"] = static_cast<double>(prefs->Keys().size());
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(folder.file()));
}
BENCHMARK(BM_PrefsSaveOnTake)->Unit(benchmark::kMillisecond);

// Start-up: the data folder locked, the file opened and every entry read,
// then the game state derived from the marks, as the game starts.
void BM_PrefsLoadAtStartUp(benchmark::State& state) {
  TempFolder dir;
  {
    engine::PrefsFolder folder(dir.path);
    WriteFinishedGame(*folder.TakeStore());
  }
  std::size_t entries = 0;
  for (auto _ : state) {
    engine::PrefsFolder folder(dir.path);
    auto prefs = folder.TakeStore();
    if (folder.outcome() != engine::PrefsFolder::Outcome::Saved ||
        GameProgress::DeriveGameState(*prefs) != kelvorn::GameState::Finished) {
      state.SkipWithError(("the saved game did not load: " + folder.problem()).c_str());
      break;
    }
    entries = prefs->Keys().size();
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_PrefsLoadAtStartUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
