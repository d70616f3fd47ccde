// The document store through the client, the same cases on both backends:
// whole-document writes, the ranking query, text that looks like SQL, and
// continuations on the main thread.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cmath>
#include <limits>
#include <thread>

#include <algorithm>
#include <fstream>

#include "engine/core/Log.h"
#include "platform/clouddb/SqliteBackend.h"
#include "tests/platform/clouddb/DbWorld.h"

namespace kelvorn::testing {
namespace {

using platform::clouddb::Bytes;
using platform::clouddb::CloudDb;
using platform::clouddb::DbSettings;
using platform::clouddb::Fields;
using platform::clouddb::Timestamp;
using platform::clouddb::Value;

// Builds a full six-field document. The year is passed in separately from the two fixed
// timestamps, so a test can place a document in whichever year's ranking it wants.
Fields Score(const std::string& email, std::int32_t score, std::int32_t year, const std::string& name = "Ala") {
  return {{"name", name},
          {"email", email},
          {"score", score},
          {"year", year},
          {"startTime", Timestamp{1'750'000'000'000}},
          {"endTime", Timestamp{1'750'000'600'000}}};
}

// Keeps the order of the snapshot, so comparing the result with a list checks the ranking order as
// well as which documents came back.
std::vector<std::string> Ids(const platform::clouddb::QuerySnapshot& s) {
  std::vector<std::string> out;
  for (const auto& d : s.documents) out.push_back(d.id);
  return out;
}

using Store = DbWorld;

TEST_P(Store, EveryKindOfValueComesBackAsWritten) {
  // Each entry sits at an edge of its kind. The i32 is spelled as -2147483647 - 1 because
  // 2147483648 does not fit a 32-bit int. The i64 is 2^53 + 1, which would come back as ...992 if
  // it passed through a double on the way.
  const Fields written{
      {"null", std::monostate{}},
      {"yes", true},
      {"i32", std::int32_t{-2147483647 - 1}},
      {"i64", std::int64_t{9'007'199'254'740'993}},  // not representable as a double
      {"f64", 0.1},
      {"nan", std::numeric_limits<double>::quiet_NaN()},
      {"inf", -std::numeric_limits<double>::infinity()},
      {"text", std::string("Zażółć gęślą jaźń")},
      {"when", Timestamp{-1}},  // just before 1970
      {"raw", Bytes{{0, 255, 39, 10}}},
  };
  Await(db->Collection("Users").Document("a@b.pl").SetAsync(written));
  const auto read = Await(db->Collection("Users").Document("a@b.pl").GetSnapshotAsync());
  ASSERT_TRUE(read.exists);
  // The loop below walks only the written names, so without this count an extra field in the
  // stored document would go unnoticed.
  ASSERT_EQ(read.fields.size(), written.size());
  for (const auto& [name, value] : written) {
    SCOPED_TRACE(name);
    const Value& got = read.fields.at(name);
    // The variant index is compared before the value, so an i32 that came back as an i64 or a
    // double fails here. It has to be an ASSERT: the std::get<double> below would throw on another
    // kind.
    ASSERT_EQ(got.index(), value.index()) << platform::clouddb::KindName(got);
    // NaN is not equal to itself, so a plain comparison would fail even when the value survived.
    if (name == "nan") EXPECT_TRUE(std::isnan(std::get<double>(got)));
    else EXPECT_EQ(got, value);
  }
  // Reading an absent document is a success with exists == false, not a fault: Await expects
  // success here by default.
  EXPECT_FALSE(Await(db->Collection("Users").Document("nobody@b.pl").GetSnapshotAsync()).exists);
}

TEST_P(Store, AWriteReplacesTheWholeDocument) {
  auto doc = db->Collection("Users").Document("ala@kot.pl");
  Await(doc.SetAsync(Score("ala@kot.pl", 170, 2026)));
  Await(doc.SetAsync({{"score", std::int32_t{90}}}));  // lower, and without the other fields
  const auto read = Await(doc.GetSnapshotAsync());
  // Comparing the whole map is what tells a replacement from a merge. A merge would also update
  // the score but leave name, email, year and the two times in place.
  EXPECT_EQ(read.fields, (Fields{{"score", std::int32_t{90}}}));
  EXPECT_EQ(Await(db->Collection("Users").GetSnapshotAsync()).documents.size(), 1u);
}

TEST_P(Store, TheRankingIsTheYearsBestInOrder) {
  std::vector<platform::clouddb::Document> docs;
  // With 4 as the step no score here equals 150, so the two documents added at 150 tie only with
  // each other.
  for (int i = 0; i < 25; ++i)  // 100, 104, ... 196 in 2026
    docs.push_back({"p" + std::to_string(i) + "@x.pl", Score("", 100 + 4 * i, 2026)});
  docs.push_back({"old@x.pl", Score("", 1000, 2025)});  // best ever, but last year
  docs.push_back({"tie1@x.pl", Score("", 150, 2026)});
  docs.push_back({"tie2@x.pl", Score("", 150, 2026)});
  Await(db->Collection("Users").SetAllAsync(docs));

  // The limit cuts inside the year's documents. From 196 down to 128 in steps of 4 there are 18
  // scores, and the two at 150 make 20, so 100 to 124 fall off. If the limit were applied before
  // the year filter or the sort, the 1000 of 2025 could take a place or lower scores could get in.
  const auto top = Await(db->Collection("Users")
                             .WhereEqualTo("year", std::int32_t{2026})
                             .OrderByDescending("score")
                             .Limit(20)
                             .GetSnapshotAsync());
  ASSERT_EQ(top.documents.size(), 20u);
  std::vector<std::int32_t> scores;
  for (const auto& d : top.documents) scores.push_back(std::get<std::int32_t>(d.fields.at("score")));
  // Read from the back, the scores must never fall. Equal neighbours pass, so the two ties may
  // come in either order.
  EXPECT_TRUE(std::is_sorted(scores.rbegin(), scores.rend())) << "highest first";
  EXPECT_EQ(scores.front(), 196);
  // 27 documents of 2026: the 20 best reach down to 128 (the two ties at 150 are in)
  EXPECT_EQ(scores.back(), 128);
  const auto ids = Ids(top);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "tie1@x.pl") + std::count(ids.begin(), ids.end(), "tie2@x.pl"), 2);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "old@x.pl"), 0);

  // A filter that matches nothing completes successfully with an empty list. The two queries here
  // have no order and no limit, so the filter is tested alone.
  const auto none = Await(db->Collection("Users").WhereEqualTo("year", std::int32_t{2030}).GetSnapshotAsync());
  EXPECT_TRUE(none.documents.empty());
  const auto lastYear = Await(db->Collection("Users").WhereEqualTo("year", std::int32_t{2025}).GetSnapshotAsync());
  EXPECT_EQ(Ids(lastYear), std::vector<std::string>{"old@x.pl"});
}

// Text from a player reaches the store as data: nothing in it is read as SQL
// and nothing is cut, NUL and broken UTF-8 included.
TEST_P(Store, TextThatLooksLikeSqlIsStoredAsData) {
  // The NUL entry passes its length, 3 + 1 + 6 = 10, because a string built from the bare literal
  // would end at the NUL. In the UTF-8 entry 0xC3 opens a two-byte sequence that 0x28 cannot
  // continue.
  const std::string hostile[] = {
      "Robert'); DROP TABLE doc_users; --",
      "\"quoted\" ; -- comment",
      std::string("nul\0inside", 10),
      "back\\slash $1 ?1 %s",
      "\xC3\x28 broken utf-8",
      "' OR '1'='1",
  };
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    // The same text goes into the document id, two field values and later a filter, so every place
    // where it could meet a statement is covered.
    const std::string id = text + "@x.pl";
    Await(db->Collection("Users").Document(id).SetAsync(Score(id, 120, 2026, text)));
    const auto read = Await(db->Collection("Users").Document(id).GetSnapshotAsync());
    ASSERT_TRUE(read.exists);
    EXPECT_EQ(std::get<std::string>(read.fields.at("name")), text);
    EXPECT_EQ(std::get<std::string>(read.fields.at("email")), id);
    // the filter value is bound as well
    const auto byName = Await(db->Collection("Users").WhereEqualTo("name", text).GetSnapshotAsync());
    // Exactly one id must match. Read as SQL, the text with OR '1'='1 would match the rows stored
    // in earlier rounds too.
    EXPECT_EQ(Ids(byName), std::vector<std::string>{id});
  }
  const auto all = Await(db->Collection("Users").GetSnapshotAsync());
  EXPECT_EQ(all.documents.size(), std::size(hostile)) << "the table is still there, with every row";
}

TEST_P(Store, IdsDifferingOnlyInCaseAreTwoDocuments) {
  Await(db->Collection("Users").Document("Ala@Kot.PL").SetAsync(Score("Ala@Kot.PL", 150, 2026)));
  Await(db->Collection("Users").Document("ala@kot.pl").SetAsync(Score("ala@kot.pl", 140, 2026)));
  // The scores 150 and 140 differ only to fix the order of the two ids. Had the store folded case,
  // the second write would have replaced the first and one id would be left.
  const auto all = Await(db->Collection("Users").OrderByDescending("score").GetSnapshotAsync());
  EXPECT_EQ(Ids(all), (std::vector<std::string>{"Ala@Kot.PL", "ala@kot.pl"}));
}

TEST_P(Store, NamesOutsideTheSchemaAreRefusedWithoutTouchingIt) {
  struct Case {
    const char* what;
    platform::clouddb::Task<platform::clouddb::QuerySnapshot> task;
  };
  // The bad names do not throw at the call. Each call returns a task that carries the refusal, so
  // all three tasks are made here before the first one is awaited.
  Case cases[] = {
      {"a collection the schema has not", db->Collection("users; DROP TABLE doc_users").GetSnapshotAsync()},
      {"a field name with a quote", db->Collection("Users").WhereEqualTo("year') OR ('1", 1).GetSnapshotAsync()},
      {"an empty field name", db->Collection("Users").OrderByDescending("").GetSnapshotAsync()},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Passing false stops Await from reporting the fault as a test failure; it then returns an
    // empty snapshot, which is ignored.
    Await(c.task, false);
    EXPECT_TRUE(c.task.IsFaulted());
    EXPECT_FALSE(c.task.error().empty());
  }
  // An ordinary write must still succeed after the refusals, which shows that the table survived
  // the DROP TABLE in the first name.
  Await(db->Collection("Users").Document("a@b.pl").SetAsync(Score("a@b.pl", 1, 2026)));
}

TEST_P(Store, ContinuationsRunOnTheMainThreadInALaterFrame) {
  const auto mainThread = std::this_thread::get_id();
  const long long startFrame = rt->time().frameCount;
  auto task = db->Collection("Users").Document("a@b.pl").SetAsync(Score("a@b.pl", 1, 2026));
  std::thread::id ranOn;
  // -1 means that the continuation has not run. StepUntil waits for a frame number of 0 or more,
  // which also keeps the locals captured by reference alive until the callback is done with them.
  long long ranInFrame = -1;
  bool completedWhenRun = false;
  task.ContinueWithOnMainThread([&](const auto& t) {
    ranOn = std::this_thread::get_id();
    ranInFrame = rt->time().frameCount;
    completedWhenRun = t.IsCompletedSuccessfully();
  });
  ASSERT_TRUE(StepUntil([&] { return ranInFrame >= 0; }));
  EXPECT_EQ(ranOn, mainThread);
  EXPECT_GT(ranInFrame, startFrame);
  EXPECT_TRUE(completedWhenRun);
  // added after the end: still runs, on the main thread, in a later frame
  bool late = false;
  // The task has already ended, so the callback could run at once inside this call. The check
  // right after it makes sure that it does not, and a single step must then be enough.
  task.ContinueWithOnMainThread([&](const auto&) { late = std::this_thread::get_id() == mainThread; });
  EXPECT_FALSE(late);
  rt->Step(1.0 / 60);
  EXPECT_TRUE(late);
}

TEST_P(Store, MigratingAgainKeepsTheDocuments) {
  Await(db->Collection("Users").Document("a@b.pl").SetAsync(Score("a@b.pl", 1, 2026)));
  // The write above already worked without a call to MigrateAsync, so both of these runs meet a
  // table that exists and holds a row.
  Await(db->MigrateAsync());
  Await(db->MigrateAsync());
  EXPECT_TRUE(Await(db->Collection("Users").Document("a@b.pl").GetSnapshotAsync()).exists);
}

INSTANTIATE_TEST_SUITE_P(Backends, Store, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgresql),
                         [](const auto& info) { return std::string(ToString(info.param)); });

// ---- PostgreSQL only ----

struct PgOnly : DbWorld {};

// The caller owns the connection and must end it with PQfinish. libpq hands back an object even
// when connecting failed, so a failure is recorded here but the object is still returned.
PGconn* Connect(const std::string& setting) {
  PGconn* c = PQconnectdb(setting.c_str());
  EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  return c;
}

// Accepts both success codes: PGRES_COMMAND_OK for statements without rows, PGRES_TUPLES_OK for a
// SELECT. The error text is read before the result is cleared, and the bool lets a caller stop its
// test with ASSERT_TRUE.
bool Exec(PGconn* c, const char* sql) {
  PGresult* r = PQexec(c, sql);
  const auto st = PQresultStatus(r);
  const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
  EXPECT_TRUE(ok) << sql << ": " << PQerrorMessage(c);
  PQclear(r);
  return ok;
}

// The server goes down while a write waits on a row lock: the write fails;
// once the server is back the same write goes through, and the row is there
// once with the retried content.
TEST_P(PgOnly, AServerStoppedMidWriteFailsTheWriteAndARetrySucceeds) {
  auto doc = db->Collection("Users").Document("ala@kot.pl");
  // The row must exist first, since FOR UPDATE locks only rows that are there. With an empty table
  // the second write would not wait for anything.
  Await(doc.SetAsync(Score("ala@kot.pl", 100, 2026)));

  PGconn* holder = Connect(ownServer->Connection());
  // The open transaction is what keeps the lock. Without BEGIN the SELECT would commit on its own
  // and release the row at once.
  ASSERT_TRUE(Exec(holder, "BEGIN"));
  ASSERT_TRUE(Exec(holder, "SELECT 1 FROM doc_users FOR UPDATE"));
  // Only started, not awaited: it cannot finish while the holder has the row, so waiting for it
  // here would run into the 60 s limit of Await.
  auto write = doc.SetAsync(Score("ala@kot.pl", 170, 2026));
  // Wait until the write is really inside the server, blocked on the lock.
  PGconn* watcher = Connect(ownServer->Connection());
  bool waiting = false;
  // At most 6000 rounds of 10 ms, about 60 s. The holder already has its lock and is not waiting,
  // so on this private server a count other than "0" points to the write.
  for (int i = 0; i < 6000 && !waiting; ++i) {
    PGresult* r = PQexec(watcher, "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'");
    waiting = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) != "0";
    PQclear(r);
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  PQfinish(watcher);
  ASSERT_TRUE(waiting) << "the write never reached the server";
  // The server has to stop before the holder's connection is closed. The other way round, the lock
  // would be released and the write could commit before the stop.
  ownServer->StopNow();
  PQfinish(holder);
  Await(write, false);
  EXPECT_TRUE(write.IsFaulted());
  EXPECT_NE(write.error().find("PostgreSQL"), std::string::npos) << write.error();

  // StartAgain reports success with an empty string. The retry then goes through the same db and
  // doc objects, so the client has to recover from its lost connection by itself.
  ASSERT_EQ(ownServer->StartAgain(), "");
  Await(doc.SetAsync(Score("ala@kot.pl", 170, 2026)));
  const auto all = Await(db->Collection("Users").GetSnapshotAsync());
  // The row count and the score are checked together: one row means that the retry did not add a
  // second document, and 170 that it replaced the 100.
  ASSERT_EQ(all.documents.size(), 1u);
  EXPECT_EQ(all.documents[0].fields.at("score"), Value(std::int32_t{170}));
}

TEST_P(PgOnly, TheConnectionSettingNeverReachesAMessage) {
  engine::LogCapture log;
  const std::string secret = "Sekret-hasło-123";
  // a socket folder with no server: the connection fails
  auto bad = CloudDb::Open({.kind = DbSettings::Kind::Postgresql,
                            .connection = "host=" + ownServer->folder() + "/none port=5432 user=kelvorn password=" +
                                          secret + " dbname=postgres"});
  // Opening with a readable but useless setting succeeds; the failure comes out only in the task
  // of the first request.
  auto task = bad->Collection("Users").Document("a@b.pl").SetAsync(Score("a@b.pl", 1, 2026));
  Await(task, false);
  ASSERT_TRUE(task.IsFaulted());
  EXPECT_EQ(task.error().find(secret), std::string::npos) << task.error();
  EXPECT_EQ(task.error().find(ownServer->folder()), std::string::npos) << "nor where the server is: " << task.error();
  EXPECT_NE(task.error().find("cannot connect"), std::string::npos) << task.error();
  // The log was being captured before the store was opened, so messages from opening and from the
  // failed connection are both searched.
  for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find(secret), std::string::npos) << e.text;
  // an unreadable setting is refused without being repeated
  try {
    // The quote after host= is never closed, so the setting cannot be parsed. Here Open itself
    // throws, before there is a task to carry the error.
    CloudDb::Open({.kind = DbSettings::Kind::Postgresql, .connection = "host='" + secret});
    ADD_FAILURE() << "an unreadable setting was accepted";
  } catch (const platform::clouddb::DbError& e) {
    EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos) << e.what();
  }
}

// The venue's set-up from the README: the owner migrates, the game's role
// may only read and upsert, and that is all the game needs.
TEST_P(PgOnly, TheGamesRoleNeedsOnlyToReadAndUpsert) {
  // The owner has to migrate first, because the grants below name tables that must already exist.
  Await(db->MigrateAsync());
  PGconn* owner = Connect(ownServer->Connection());
  ASSERT_TRUE(Exec(owner, "CREATE ROLE kelvorn_game LOGIN"));
  ASSERT_TRUE(Exec(owner, "GRANT SELECT, INSERT, UPDATE ON doc_users TO kelvorn_game"));
  ASSERT_TRUE(Exec(owner, "GRANT SELECT ON kelvorn_schema TO kelvorn_game"));
  PQfinish(owner);
  const std::string asGame = "host=" + ownServer->folder() + " port=5432 user=kelvorn_game dbname=postgres";
  auto game = CloudDb::Open({.kind = DbSettings::Kind::Postgresql, .connection = asGame});
  // The first write inserts the row and the second updates it, so both the INSERT and the UPDATE
  // grant are put to use.
  Await(game->Collection("Users").Document("a@b.pl").SetAsync(Score("a@b.pl", 10, 2026)));
  Await(game->Collection("Users").Document("a@b.pl").SetAsync(Score("a@b.pl", 20, 2026)));
  const auto top = Await(game->Collection("Users")
                             .WhereEqualTo("year", std::int32_t{2026})
                             .OrderByDescending("score")
                             .Limit(20)
                             .GetSnapshotAsync());
  ASSERT_EQ(top.documents.size(), 1u);
  EXPECT_EQ(top.documents[0].fields.at("score"), Value(std::int32_t{20}));
  // and it cannot drop what it plays on
  PGconn* c = Connect(asGame);
  // Called directly and not through Exec, which would record the expected refusal as a test
  // failure.
  PGresult* r = PQexec(c, "DROP TABLE doc_users");
  EXPECT_EQ(PQresultStatus(r), PGRES_FATAL_ERROR);
  PQclear(r);
  PQfinish(c);
}

TEST_P(PgOnly, TheRankingQueryUsesTheIndex) {
  Await(db->MigrateAsync());
  PGconn* c = Connect(ownServer->Connection());
  // planner statistics of an empty table would favour a scan anyway
  ASSERT_TRUE(Exec(c, "SET enable_seqscan = off"));
  // The statement is written out here and not taken from the client, so a change to the ranking
  // query or to the index expression has to be repeated here. EXPLAIN returns its plan as one text
  // line per row, which is why the rows are joined before the search.
  PGresult* r = PQexec(c,
                       "EXPLAIN SELECT id FROM doc_users WHERE (fields->'year') = '2026'::jsonb "
                       "ORDER BY (fields->'score') DESC NULLS LAST LIMIT 20");
  std::string plan;
  for (int i = 0; i < PQntuples(r); ++i) plan += std::string(PQgetvalue(r, i, 0)) + "\n";
  PQclear(r);
  PQfinish(c);
  EXPECT_NE(plan.find("doc_users_year_score"), std::string::npos) << plan;
}

INSTANTIATE_TEST_SUITE_P(Backends, PgOnly, ::testing::Values(StoreKind::Postgresql),
                         [](const auto& info) { return std::string(ToString(info.param)); });

// ---- SQLite only ----

TEST(SqliteStore, AFileThatIsNotADatabaseIsSetAsideUntouched) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/kelvorn-db-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern, file = dir / "leaderboard.sqlite";
  const std::string junk(4096, 'x');
  { std::ofstream(file) << junk; }
  // The backend is used directly, without the client, so its calls are synchronous and need no
  // Runtime or Await.
  platform::clouddb::SqliteBackend store(file);
  ASSERT_TRUE(store.setAside());
  std::ifstream kept(*store.setAside());
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string back((std::istreambuf_iterator<char>(kept)), {});
  EXPECT_EQ(back, junk);
  // Setting the old file aside must leave a working, empty store in its place, so a write and a
  // read have to succeed straight away.
  store.Set("Users", {"a@b.pl", Score("a@b.pl", 1, 2026)});
  EXPECT_TRUE(store.Get("Users", "a@b.pl"));
  std::filesystem::remove_all(dir);
}

TEST(DbSettings, ComeFromTheFileAndTheEnvironment) {
  using platform::clouddb::ReadDbSettings;
  // The environment overrides the file, as the connection check further down shows, so values left
  // in the shell that runs the tests would change the results.
  unsetenv("KELVORN_DB_BACKEND");
  unsetenv("KELVORN_DB_CONNECTION");
  unsetenv("KELVORN_DB_SQLITE_FILE");
  const auto venue = platform::os::Settings::Parse(
      "# venue\ndb.backend = postgresql\ndb.connection = host=db.example user=game password=x=y\n", "leaderboard.conf");
  auto s = ReadDbSettings(venue, "/data/leaderboard.sqlite");
  EXPECT_EQ(s.kind, DbSettings::Kind::Postgresql);
  EXPECT_EQ(s.connection, "host=db.example user=game password=x=y") << "everything after the first =";
  EXPECT_EQ(ReadDbSettings({}, "/d/l.sqlite").sqliteFile, "/d/l.sqlite");
  // The third argument beats the file: the venue file still says postgresql here.
  EXPECT_EQ(ReadDbSettings(venue, "/d/l.sqlite", "sqlite").kind, DbSettings::Kind::Sqlite) << "--db wins";
  setenv("KELVORN_DB_CONNECTION", "postgresql://game@other/venue", 1);
  EXPECT_EQ(ReadDbSettings(venue, std::nullopt).connection, "postgresql://game@other/venue");
  unsetenv("KELVORN_DB_CONNECTION");
  try {
    // With empty settings and the variable unset there is nowhere to take a connection from. The
    // error must name the variable, so that the reader knows what to set.
    ReadDbSettings({}, std::nullopt, "postgresql");
    ADD_FAILURE() << "a server without a connection setting was accepted";
  } catch (const platform::clouddb::DbError& e) {
    EXPECT_NE(std::string(e.what()).find("KELVORN_DB_CONNECTION"), std::string::npos) << e.what();
  }
  EXPECT_THROW(ReadDbSettings({}, std::nullopt, "mongo"), platform::clouddb::DbError);
  // the embedded store needs no network; a server elsewhere does, one on this machine not
  EXPECT_FALSE(CloudDb::Open({})->NeedsNetwork());
  // Nothing is awaited in these checks, so the answer has to come from the setting alone. A host
  // that begins with a slash is a socket folder to libpq, and therefore on this machine.
  EXPECT_TRUE(CloudDb::Open({.kind = DbSettings::Kind::Postgresql, .connection = "host=db.example"})->NeedsNetwork());
  EXPECT_FALSE(CloudDb::Open({.kind = DbSettings::Kind::Postgresql, .connection = "host=/run/pg"})->NeedsNetwork());
  EXPECT_FALSE(CloudDb::Open({.kind = DbSettings::Kind::Postgresql, .connection = "postgresql://localhost/x"})
                   ->NeedsNetwork());
}

}  // namespace
}  // namespace kelvorn::testing
