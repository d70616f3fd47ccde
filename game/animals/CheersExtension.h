#pragma once
// Term lookup by cheer; a value outside the enumeration gives no term.

#include <optional>
#include <string>

#include "game/animals/Cheers.h"

namespace kelvorn {

struct CheersExtension {
  CheersExtension() = delete;

  static std::optional<std::string> GetLocalizedTerm(Cheers cheer);  // CheerToLocalizedTermMapper
};

}  // namespace kelvorn
