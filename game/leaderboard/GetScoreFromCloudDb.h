#pragma once
// Reads this year's 20 best scores from "Users" when the ranking scene
// starts and makes one row per document, in the store's order. A failed
// query leaves the list empty and writes the error to the log.
//
// The rows show each address masked ("j•••@•••.pl"): the ranking is seen by
// everyone at the venue, and the addresses are families' own.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "platform/clouddb/CloudDb.h"

namespace kelvorn {

class GetScoreFromCloudDb : public engine::Component {
 public:
  static constexpr int RankingSize = 20;

  std::shared_ptr<platform::clouddb::CloudDb> db;
  std::vector<platform::clouddb::Fields> usersList;  // the documents of the last query, in order
  std::string scoreItem;                             // template path of one row (carries a ScoreItem)
  engine::Ref<engine::SceneObject> scoreItemParent;  // receives the rows

  // The address as a row shows it: the first letter of the local part and
  // the domain's last label kept, the rest hidden.
  static std::string MaskedEmail(const std::string& email);

 protected:
  void Start() override;

 private:
  void ShowRows();
};

}  // namespace kelvorn
