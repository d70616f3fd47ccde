#pragma once
// The progress world with a store for the leaderboard: an SQLite file in a
// temporary folder behind the scripted backend double. The device's network
// is a fake.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/clouddb/CloudDb.h"
#include "platform/clouddb/SqliteBackend.h"
#include "platform/os/Network.h"
#include "tests/game/progress/ProgressWorld.h"
#include "tests/support/ScriptedBackend.h"

namespace kelvorn::testing {

struct LeaderboardWorld : ProgressWorld {
  std::filesystem::path dir = [] {
    char pattern[] = "/tmp/kelvorn-lb-XXXXXX";
    return std::filesystem::path(mkdtemp(pattern));
  }();
  std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>(dir / "leaderboard.sqlite");
  std::shared_ptr<platform::clouddb::CloudDb> db = std::make_shared<platform::clouddb::CloudDb>(backend);
  platform::clouddb::ScopedCloudDb scopedDb{db};
  std::shared_ptr<platform::os::FakeNetwork> network = std::make_shared<platform::os::FakeNetwork>();
  platform::os::ScopedNetwork scopedNetwork{network};

  void TearDown() override {
    backend->Release();
    if (rt) rt->WaitForJobs();
    ProgressWorld::TearDown();
    std::filesystem::remove_all(dir);
  }

  // Frames until condition holds, at most 30 s of real time (the store works
  // on a worker at its own pace).
  bool StepUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      rt->Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Frames until every request is answered and its continuation has run.
  void Settle() {
    rt->Step(1.0 / 60);  // pending Starts may ask first
    ASSERT_TRUE(StepUntil([&] { return rt->runningJobs() == 0; }));
    rt->Step(1.0 / 60);
    rt->Step(1.0 / 60);
  }

  std::vector<platform::clouddb::Document> Stored() {
    return backend->Run({.collection = "Users"});
  }
};

}  // namespace kelvorn::testing
