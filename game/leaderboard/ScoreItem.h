#pragma once
// One row of the ranking: the player's name, score and address.

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace kelvorn {

class ScoreItem : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> name;
  engine::Ref<engine::ui::Text> score;
  engine::Ref<engine::ui::Text> mail;

  void SetScoreItem(const std::string& n, const std::string& s, const std::string& m);
};

}  // namespace kelvorn
