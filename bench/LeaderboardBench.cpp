// The leaderboard store on both backends, filled with 1,000,000 score
// documents over ten years (100,000 a year, scores 0 to 199): the ranking
// query (a year's 20 best) with its median and 99th percentile, and the
// write rate (wall clock), one whole-document upsert at a time and in
// batches of 10,000.
// PostgreSQL runs on a throw-away server in a temporary folder, syncing to
// disk as a real one does.
//
//   build/release/bench/LeaderboardBench [--benchmark_filter=Sqlite]

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "platform/clouddb/PostgresBackend.h"
#include "platform/clouddb/SqliteBackend.h"
#include "tests/support/PgServer.h"

namespace {

using namespace platform::clouddb;

// A whole number of batches, 100 of kBatch, which the fill relies on: it sends a batch only when
// it is full, so a remainder would never be stored.
constexpr int kDocuments = 1'000'000;
constexpr int kYears = 10;
constexpr int kBatch = 10'000;

Document ScoreDocument(int i, std::mt19937& random) {
  const std::string mail = "gracz" + std::to_string(i) + "@szkola" + std::to_string(i % 97) + ".edu.pl";
  return {mail,
          {{"name", "Gracz " + std::to_string(i)},
           {"email", mail},
           {"score", static_cast<std::int32_t>(random() % 200)},
           {"year", static_cast<std::int32_t>(2017 + i % kYears)},
           {"startTime", Timestamp{1'700'000'000'000 + i * 1000LL}},
           {"endTime", Timestamp{1'700'000'600'000 + i * 1000LL}}}};
}

// Members are destroyed last to first, so the backend goes before the server it is connected to.
struct Store {
  std::unique_ptr<kelvorn::testing::PgServer> server;
  std::filesystem::path dir;
  std::unique_ptr<Backend> backend;
  double fillSeconds = 0;
};

// Made and filled once per backend, on first use.
Store& Filled(bool postgres) {
  // Indexed by the flag, 0 for SQLite and 1 for PostgreSQL, and kept until the process ends, so
  // the benchmarks of one backend share its documents.
  static Store stores[2];
  Store& s = stores[postgres];
  if (s.backend) return s;
  if (postgres) {
    s.server = std::make_unique<kelvorn::testing::PgServer>(true);
    if (std::string why = s.server->Start(); !why.empty()) {
      std::fprintf(stderr, "LeaderboardBench: %s\n", why.c_str());
      std::exit(1);
    }
    s.backend = std::make_unique<PostgresBackend>(s.server->Connection());
  } else {
    // An array and not a pointer to a literal, because mkdtemp writes the folder's real name over
    // the X's.
    char pattern[] = "/tmp/kelvorn-bench-XXXXXX";
    s.dir = mkdtemp(pattern);
    s.backend = std::make_unique<SqliteBackend>(s.dir / "leaderboard.sqlite");
  }
  s.backend->Migrate();
  // A fixed seed, so both backends are filled with the same scores.
  std::mt19937 random(7);
  const auto start = std::chrono::steady_clock::now();
  std::vector<Document> batch;
  for (int i = 0; i < kDocuments; ++i) {
    batch.push_back(ScoreDocument(i, random));
    if (batch.size() == kBatch) {
      s.backend->SetAll("Users", batch);
      batch.clear();
    }
  }
  // Counts making the documents as well as storing them, but neither the migration before nor the
  // vacuum after.
  s.fillSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (postgres) {  // fresh planner statistics, as autovacuum would soon give
    PGconn* c = PQconnectdb(s.server->Connection().c_str());
    // Sent on its own, since PostgreSQL refuses VACUUM inside a transaction block.
    PQclear(PQexec(c, "VACUUM ANALYZE doc_users"));
    PQfinish(c);
  }
  std::fprintf(stderr, "LeaderboardBench: %s filled with %d documents in %.1f s (%.0f documents/s in batches of %d)\n",
               postgres ? "PostgreSQL" : "SQLite", kDocuments, s.fillSeconds, kDocuments / s.fillSeconds, kBatch);
  return s;
}

void Ranking(benchmark::State& state, bool postgres) {
  Store& s = Filled(postgres);
  std::vector<double> ms;
  int year = 0;
  for (auto _ : state) {
    // The years take turns: % binds before +, so a counter of 12 asks for 2019.
    QueryRequest q{.collection = "Users",
                .equalField = "year",
                .equalValue = std::int32_t{2017 + year++ % kYears},
                .orderDescendingBy = "score",
                .limit = 20};
    // Each query is timed by hand because the percentiles need the single times, which the library
    // does not keep.
    const auto t0 = std::chrono::steady_clock::now();
    auto docs = s.backend->Run(q);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (docs.size() != 20) state.SkipWithError("the ranking did not hold 20 documents");
    benchmark::DoNotOptimize(docs);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    // Read by index from the sorted times: of 2000, the median is number 1000 and the 99th
    // percentile number 1980, counted from 0. With no times there is nothing to index.
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  }
}

// One score sent: a whole-document upsert in its own transaction.
void Write(benchmark::State& state, bool postgres) {
  Store& s = Filled(postgres);
  // Another seed than the fill's, so the documents rewritten from 0 upwards get new scores while
  // their number stays the same.
  std::mt19937 random(11);
  int i = 0;
  for (auto _ : state) s.backend->Set("Users", ScoreDocument(i++ % kDocuments, random));
  state.counters["writes_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BatchWrite(benchmark::State& state, bool postgres) {
  Store& s = Filled(postgres);
  // The rate of the first fill, into an empty store; documents_per_s below is for replacing
  // documents already there.
  state.counters["fill_documents_per_s"] = kDocuments / s.fillSeconds;
  std::mt19937 random(13);
  int i = 0;
  for (auto _ : state) {
    std::vector<Document> batch;
    for (int k = 0; k < kBatch; ++k) batch.push_back(ScoreDocument(i++ % kDocuments, random));
    s.backend->SetAll("Users", batch);
  }
  state.counters["documents_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}

// Filled runs only inside a benchmark, so a filter that leaves out PostgreSQL never starts its
// server.
BENCHMARK_CAPTURE(Ranking, Sqlite, false)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ranking, Postgresql, true)->Iterations(2000)->Unit(benchmark::kMillisecond);
// Wall time, because the rate counters divide by the measured time, and CPU time would miss the
// waits for the disk and the server.
BENCHMARK_CAPTURE(Write, Sqlite, false)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, Postgresql, true)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BatchWrite, Sqlite, false)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BatchWrite, Postgresql, true)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
