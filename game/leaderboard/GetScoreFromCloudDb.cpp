/*
 * Queries the score documents at start, copies the answer into usersList on the main thread and
 * then builds the rows from that list, masking each address before a row receives it.
 */
#include "game/leaderboard/GetScoreFromCloudDb.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/text/Utf8.h"
#include "game/leaderboard/CloudDbInit.h"
#include "game/leaderboard/ScoreItem.h"
#include "platform/os/WallClock.h"

namespace kelvorn {
namespace {

constexpr const char* kHidden = "•••";

// A field as a row shows it: its text form, or nothing when absent.
std::string TextOf(const platform::clouddb::Fields& doc, const char* field) {
  auto it = doc.find(field);
  return it == doc.end() ? std::string() : platform::clouddb::ToText(it->second);
}

}  // namespace

// With local part "anna" and domain "a.b.pl", the result starts as "a•••@•••"; the domain's last
// full stop is at index 3, so ".pl" is appended.
std::string GetScoreFromCloudDb::MaskedEmail(const std::string& email) {
  // Searches from the end because a quoted local part may itself contain "@".
  const std::size_t at = email.rfind('@');
  if (at == std::string::npos || at == 0) return kHidden;
  std::string local = email.substr(0, at), domain = email.substr(at + 1);
  // a quoted local part starts with its quote; show the letter inside
  std::size_t first = local[0] == '"' && local.size() > 1 ? 1 : 0;
  // Next() steps over a whole UTF-8 character, so a first letter of two bytes is not cut in half.
  std::string out = local.substr(first, engine::utf8::Next(local, first) - first) + kHidden + "@" + kHidden;
  // A final full stop would be found as the last one with no label after it, and the top label
  // would be lost.
  if (!domain.empty() && domain.back() == '.') domain.pop_back();
  const std::size_t dot = domain.rfind('.');
  if (dot != std::string::npos && dot + 1 < domain.size()) out += domain.substr(dot);
  return engine::utf8::Sanitize(out);
}

void GetScoreFromCloudDb::Start() {
  if (!db) db = platform::clouddb::CloudDb::DefaultInstanceShared();
  usersList.clear();
  // Must follow the same local-date rule as the "year" field written by CloudDbInit, or the
  // equality filter misses documents.
  const std::int32_t year = platform::os::Clock().LocalDate().year;
  engine::Ref<GetScoreFromCloudDb> self(this);
  db->Collection(std::string(CloudDbInit::Collection))
      .WhereEqualTo("year", year)
      .OrderByDescending("score")
      .Limit(RankingSize)
      .GetSnapshotAsync()
      .ContinueWithOnMainThread([self](const platform::clouddb::Task<platform::clouddb::QuerySnapshot>& task) {
        if (!task.IsCompletedSuccessfully()) {
          engine::LogError("The ranking could not be read: " + task.error());
          return;
        }
        if (!self) return;  // the ranking was left before the answer came
        for (const auto& doc : task.Result().documents) self->usersList.push_back(doc.ToDictionary());
        self->ShowRows();
      });
}

void GetScoreFromCloudDb::ShowRows() {
  if (!scoreItemParent) {
    engine::LogError("GetScoreFromCloudDb: no row container");
    return;
  }
  for (const auto& user : usersList) {
    engine::SceneObject* row = runtime().Instantiate(scoreItem, scoreItemParent.get());
    ScoreItem* item = row ? row->GetComponent<ScoreItem>() : nullptr;
    if (!item) {
      engine::LogError("GetScoreFromCloudDb: the row template has no ScoreItem");
      // The remaining rows use the same template, so going on would only repeat the error.
      return;
    }
    item->SetScoreItem(TextOf(user, "name"), TextOf(user, "score"), MaskedEmail(TextOf(user, "email")));
  }
}

}  // namespace kelvorn
