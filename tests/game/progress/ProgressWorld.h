#pragma once
// The smallest world the progress managers live in: a fake wall clock, a
// preference store whose saved state outlives the runtime, and a menu scene
// holding PlayTimeManager and ScoreManager with recording listeners. Boot()
// starts the app, Shutdown() closes it; both can be repeated to restart.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/animals/Animal.h"
#include "game/progress/PlayTimeManager.h"
#include "game/progress/PrefsKey.h"
#include "game/progress/ScoreManager.h"
#include "platform/os/WallClock.h"

namespace kelvorn::testing {

inline constexpr std::int64_t kMinute = 60'000;
inline constexpr std::int64_t kNoon = 1'750'000'000'000;  // some afternoon in June 2025, UTC

struct ProgressWorld : ::testing::Test {
  std::shared_ptr<platform::os::FakeWallClock> clock =
      std::make_shared<platform::os::FakeWallClock>(kNoon);
  platform::os::ScopedClock scopedClock{clock};
  std::shared_ptr<engine::PrefMap> disk = std::make_shared<engine::PrefMap>();
  // Where each boot's store saves to; the shared memory disk unless a test
  // wants a real file.
  std::function<std::unique_ptr<engine::PrefsBackend>()> backend = [this] {
    return std::make_unique<engine::MemoryPrefsBackend>(disk);
  };
  bool withManagers = true;
  std::unique_ptr<engine::Runtime> rt;
  std::vector<std::int64_t> ticks;   // every TimerTick, including the one raised while waking
  std::vector<std::int32_t> scores;  // every ScoreChanged

  void Boot() {
    rt = std::make_unique<engine::Runtime>();
    rt->SetPrefs(std::make_unique<engine::PreferenceStore>(backend()));
    rt->RegisterScene("MenuScene", [this](engine::Runtime& r, engine::Scene&) {
      if (!withManagers) return;
      // Listeners go on before the wake-up, so they hear what happens in it.
      auto& timer = r.CreateObject("PlayTimeManager").AddComponent<PlayTimeManager>();
      timer.TimerTick.AddListener([this](std::int64_t ms) { ticks.push_back(ms); });
      auto& score = r.CreateObject("ScoreManager").AddComponent<ScoreManager>();
      score.ScoreChanged.AddListener([this](std::int32_t s) { scores.push_back(s); });
    });
    rt->LoadScene("MenuScene");
  }
  void Shutdown() { rt.reset(); }
  void TearDown() override { Shutdown(); }

  PlayTimeManager& timer() { return *PlayTimeManager::Instance(); }
  ScoreManager& score() { return *ScoreManager::Instance(); }
  engine::PreferenceStore& prefs() { return rt->prefs(); }

  // Runs frames until the next tick arrives (at most 1.5 real seconds);
  // returns whether one came.
  bool NextTick() {
    const auto before = ticks.size();
    return rt->RunUntil([&] { return ticks.size() > before; }, 1.5);
  }

  // What a store would hold for a game that has been running for playedMs.
  void SeedRunningGame(std::int64_t playedMs) {
    (*disk)[std::string(PrefsKey::GAME_START_TIMESTAMP)] = std::to_string(clock->NowMs() - playedMs);
  }
  void SeedMark(Animal animal, std::string value = "Labyrinth") { (*disk)[ToString(animal)] = std::move(value); }
  bool OnDisk(std::string_view key) const { return disk->find(key) != disk->end(); }
};

}  // namespace kelvorn::testing
