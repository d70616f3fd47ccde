/*
 * Looks the cheer up in the shared term table and returns the term as a string of its own.
 */
#include "game/animals/CheersExtension.h"

#include "game/animals/CheersTerm.h"

namespace kelvorn {

std::optional<std::string> CheersExtension::GetLocalizedTerm(Cheers cheer) {
  if (const auto* term = CheersTerm::CheerToLocalizedTermMapper().Find(cheer))
    return std::string(*term);
  return std::nullopt;
}

}  // namespace kelvorn
