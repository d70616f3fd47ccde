#pragma once
// The scenes of the game, by their fixed names.

#include <string>

namespace kelvorn {

struct SceneNames {
  static inline const std::string MenuScene = "MenuScene";
  static inline const std::string ArScene = "chryste_panie";
  static inline const std::string Ranking = "Ranking";
};

}  // namespace kelvorn
