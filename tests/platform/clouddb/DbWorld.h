#pragma once
// Both stores behind one fixture: an SQLite file in a temporary folder, or a
// database on a private PostgreSQL server started for the test.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "platform/clouddb/CloudDb.h"
#include "tests/support/PgServer.h"

namespace kelvorn::testing {

enum class StoreKind { Sqlite, Postgresql };

inline const char* ToString(StoreKind s) { return s == StoreKind::Sqlite ? "Sqlite" : "Postgresql"; }

struct DbWorld : ::testing::TestWithParam<StoreKind> {
  std::unique_ptr<engine::Runtime> rt = std::make_unique<engine::Runtime>();
  std::filesystem::path dir;
  std::unique_ptr<PgServer> ownServer;  // for the tests that stop their server
  std::shared_ptr<platform::clouddb::CloudDb> db;

  void SetUp() override {
    if (GetParam() == StoreKind::Sqlite) {
      char pattern[] = "/tmp/kelvorn-db-XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      dir = pattern;
      db = platform::clouddb::CloudDb::Open({.sqliteFile = (dir / "leaderboard.sqlite").string()});
    } else {
      // Every test gets a server of its own: ctest runs each test in its own
      // process, and a test may stop its server.
      ownServer = std::make_unique<PgServer>();
      const std::string why = ownServer->Start();
      ASSERT_EQ(why, "") << "the PostgreSQL test server did not start";
      db = platform::clouddb::CloudDb::Open(
          {.kind = platform::clouddb::DbSettings::Kind::Postgresql, .connection = ownServer->Connection()});
    }
  }
  void TearDown() override {
    rt->WaitForJobs();
    rt.reset();
    db.reset();
    ownServer.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  // Runs frames until condition holds, for at most 60 s of real time: the
  // store works on a worker thread, at its own pace.
  bool StepUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      rt->Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Runs frames until the task's continuation ran on the main thread.
  template <typename T>
  T Await(const platform::clouddb::Task<T>& task, bool expectSuccess = true) {
    bool done = false;
    task.ContinueWithOnMainThread([&](const platform::clouddb::Task<T>&) { done = true; });
    EXPECT_TRUE(StepUntil([&] { return done; })) << "the request did not finish in 60 s";
    if (expectSuccess) {
      EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.error();
      if (task.IsCompletedSuccessfully()) return task.Result();
    }
    return T{};
  }
};

}  // namespace kelvorn::testing
