#pragma once
// A store double for the leaderboard's tests: a real SQLite file behind it,
// and switches to say it needs the network, fail every request, or hold a
// write until released (to see the panel while it sends).

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "platform/clouddb/Backend.h"
#include "platform/clouddb/SqliteBackend.h"

namespace kelvorn::testing {

class ScriptedBackend final : public platform::clouddb::Backend {
 public:
  explicit ScriptedBackend(std::filesystem::path file) : _store(file) {}

  std::atomic<bool> needsNetwork{false};
  std::atomic<bool> fail{false};
  std::atomic<int> writes{0};

  void Hold() {
    std::lock_guard lock(_m);
    _held = true;
  }
  void Release() {
    {
      std::lock_guard lock(_m);
      _held = false;
    }
    _cv.notify_all();
  }

  const char* Name() const override { return "scripted"; }
  void Migrate() override { _store.Migrate(); }
  void Set(const std::string& c, const platform::clouddb::Document& d) override {
    ++writes;
    {
      std::unique_lock lock(_m);
      _cv.wait(lock, [&] { return !_held; });
    }
    if (fail) throw platform::clouddb::DbError("the server went away");
    _store.Set(c, d);
  }
  void SetAll(const std::string& c, const std::vector<platform::clouddb::Document>& d) override { _store.SetAll(c, d); }
  std::optional<platform::clouddb::Document> Get(const std::string& c, const std::string& id) override {
    return _store.Get(c, id);
  }
  std::vector<platform::clouddb::Document> Run(const platform::clouddb::QueryRequest& q) override {
    if (fail) throw platform::clouddb::DbError("the server went away");
    return _store.Run(q);
  }
  bool NeedsNetwork() const override { return needsNetwork; }

 private:
  platform::clouddb::SqliteBackend _store;
  std::mutex _m;
  std::condition_variable _cv;
  bool _held = false;
};

}  // namespace kelvorn::testing
