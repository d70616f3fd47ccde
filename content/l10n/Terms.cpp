/*
 * Parses the built-in term text, logs each error and wraps the resulting table in a localization
 * service.
 */
#include "content/l10n/Terms.h"

#include "content/l10n/TermCsv.h"
#include "engine/core/Log.h"

namespace kelvorn::content {

platform::l10n::TermTable LoadTermTable() {
  auto result = ParseTermCsv(TermsCsvText());
  for (const auto& error : result.errors) engine::LogError(error.message);
  // A member is not moved implicitly on return.
  return std::move(result.table);
}

std::unique_ptr<platform::l10n::Localization> MakeLocalization(std::string_view language) {
  return std::make_unique<platform::l10n::Localization>(LoadTermTable(), language);
}

}  // namespace kelvorn::content
