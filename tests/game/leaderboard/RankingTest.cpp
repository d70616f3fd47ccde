// The ranking list over a real SQLite store: which documents become rows,
// in what order, and what each row shows.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/leaderboard/GetScoreFromCloudDb.h"
#include "game/leaderboard/ScoreItem.h"
#include "tests/game/leaderboard/LeaderboardWorld.h"

namespace kelvorn::testing {
namespace {

using platform::clouddb::Fields;
using platform::clouddb::Timestamp;

// Every field a complete document carries is filled here. The start and end times are fixed
// because the tests vary the name, address, score and year. The score goes in as a 32-bit integer,
// while the missing-fields test stores a 64-bit one, so between them both widths are covered.
Fields Doc(const std::string& name, const std::string& mail, std::int32_t score, std::int32_t year) {
  return {{"name", name},
          {"email", mail},
          {"score", score},
          {"year", year},
          {"startTime", Timestamp{0}},
          {"endTime", Timestamp{1}}};
}

// The three texts as the player would see them. The defaulted equality lets a test compare whole
// rows at once, and the stream operator makes a failed comparison print readable rows.
struct Row {
  std::string name, score, mail;
  friend bool operator==(const Row&, const Row&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Row& r) {
    return o << "{" << r.name << ", " << r.score << ", " << r.mail << "}";
  }
};

// The tests fill the backend with Put, then call OpenRanking, then read Rows. The list pointer
// stays null until OpenRanking has built the scene, so Rows must not be called before it.
struct Ranking : LeaderboardWorld {
  engine::SceneObject* list = nullptr;

  void Put(std::vector<platform::clouddb::Document> docs) { backend->SetAll("Users", docs); }

  // The ranking scene's part that reads: a list and the reader, with a row template.
  void OpenRanking() {
    Boot();
    // The name registered here has to equal the reader's scoreItem set below, as that string is
    // the link between the reader and this template.
    rt->RegisterTemplate("Test/ScoreRow", [](engine::Runtime& r) {
      auto& row = r.CreateObject("ScoreRow");
      auto& item = row.AddComponent<ScoreItem>();
      auto text = [&](const char* n) {
        auto& o = r.CreateObject(n, &row);
        o.AddComponent<engine::ui::RectTransform>();
        return &o.AddComponent<engine::ui::Text>();
      };
      item.name = text("Name");
      item.score = text("Score");
      item.mail = text("Mail");
      return &row;
    });
    rt->Instantiate([&](engine::Runtime& r) {
      auto& root = r.CreateObject("Ranking");
      list = &r.CreateObject("List", &root);
      auto& reader = root.AddComponent<GetScoreFromCloudDb>();
      reader.scoreItem = "Test/ScoreRow";
      reader.scoreItemParent = list;
      return &root;
    });
    Settle();
  }

  // Reads what is on screen rather than what the query returned: children are taken in list order,
  // so an index in the result is a place in the ranking. Each child needs a ScoreItem, which the
  // template gives it.
  std::vector<Row> Rows() const {
    std::vector<Row> out;
    for (std::size_t i = 0; i < list->childCount(); ++i) {
      auto* item = list->GetChild(i)->GetComponent<ScoreItem>();
      out.push_back({item->name->text, item->score->text, item->mail->text});
    }
    return out;
  }
};

// kNoon is in June 2025: the ranking is 2025's.
TEST_F(Ranking, NoDocumentOfTheYearLeavesTheListEmpty) {
  Put({{"old@kot.pl", Doc("Stary", "old@kot.pl", 900, 2024)}});
  OpenRanking();
  EXPECT_TRUE(Rows().empty());
}

// Scores run from 50 to 79, one for each of thirty players. The best twenty are therefore 79 down
// to 60, which are players 29 down to 10.
TEST_F(Ranking, TheTwentyBestOfTheYearHighestFirst) {
  std::vector<platform::clouddb::Document> docs;
  for (int i = 0; i < 30; ++i) {
    const std::string mail = "gracz" + std::to_string(i) + "@kot.pl";
    docs.push_back({mail, Doc("Gracz " + std::to_string(i), mail, 50 + i, 2025)});
  }
  // an earlier year's record score is never shown
  docs.push_back({"mistrz@kot.pl", Doc("Mistrz", "mistrz@kot.pl", 10'000, 2024)});
  Put(docs);
  OpenRanking();
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows.front(), (Row{"Gracz 29", "79", "g•••@•••.pl"}));
  EXPECT_EQ(rows.back(), (Row{"Gracz 10", "60", "g•••@•••.pl"}));
  // The comparison can be strict because no two seeded scores are equal.
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GT(std::stoi(rows[i - 1].score), std::stoi(rows[i].score));
  for (const Row& r : rows) EXPECT_NE(r.name, "Mistrz");
}

TEST_F(Ranking, EqualScoresAreBothShown) {
  Put({{"ala@kot.pl", Doc("Ala", "ala@kot.pl", 120, 2025)},
       {"ola@kot.pl", Doc("Ola", "ola@kot.pl", 120, 2025)},
       {"ela@kot.pl", Doc("Ela", "ela@kot.pl", 130, 2025)}});
  OpenRanking();
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "Ela");
  // The order within a tie is left open, so the two names are sorted before they are compared;
  // only Ela's first place with 130 is fixed.
  std::vector<std::string> tied{rows[1].name, rows[2].name};
  std::sort(tied.begin(), tied.end());
  EXPECT_EQ(tied, (std::vector<std::string>{"Ala", "Ola"}));
}

TEST_F(Ranking, AFailedQueryLeavesTheListEmptyAndLogsWhy) {
  engine::LogCapture log;
  Put({{"ala@kot.pl", Doc("Ala", "ala@kot.pl", 120, 2025)}});
  // The document stored above belongs to the right year and would give a row, so the empty list
  // comes from the failure. The flag must be set before the scene opens and runs its query.
  backend->fail = true;
  OpenRanking();
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the server went away"));
}

// A document another program wrote: whatever is missing shows as nothing.
TEST_F(Ranking, ADocumentWithMissingFieldsShowsBlanks) {
  // Neither name nor address is present. The name shows as an empty text, but the address goes
  // through the mask and comes out as the bare dots, just as an empty address does.
  Put({{"x@kot.pl", {{"year", std::int32_t{2025}}, {"score", std::int64_t{77}}}}});
  OpenRanking();
  EXPECT_EQ(Rows(), (std::vector<Row>{{"", "77", "•••"}}));
}

TEST(MaskedEmail, KeepsTheFirstLetterAndTheLastLabel) {
  struct Case {
    const char* address;
    const char* shown;
    const char* what;
  } cases[] = {
      {"jan.kowalski@poczta.pl", "j•••@•••.pl", "the usual case"},
      {"Zosia@Example.CO.UK", "Z•••@•••.UK", "case as typed, only the last label"},
      {"żaneta@żółw.pl", "ż•••@•••.pl", "a Polish first letter stays whole"},
      {"\"jan kowalski\"@kot.pl", "j•••@•••.pl", "the letter inside a quoted local part"},
      {"\"a@b\"@kot.pl.", "a•••@•••.pl", "the last @ splits; a final full stop is dropped"},
      {"ala@localhost", "a•••@•••", "a domain of one label shows nothing of it"},
      {"", "•••", "no address"},
      {"no-at-sign", "•••", "not an address"},
  };
  // Worked through for the address with two @ signs: the split at the last one leaves a quoted
  // local part, whose first letter after the quote is a, and the domain kot.pl. with its final
  // stop dropped ends in the label pl.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GetScoreFromCloudDb::MaskedEmail(c.address), c.shown);
  }
}

}  // namespace
}  // namespace kelvorn::testing
