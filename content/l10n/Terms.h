#pragma once
// The game's localized texts: terms.csv, compiled into the program at build
// time so nothing has to be found on disk at run time.

#include <memory>
#include <string_view>

#include "platform/l10n/Localization.h"

namespace kelvorn::content {

// The text of terms.csv as it was when the program was built.
std::string_view TermsCsvText();

// The parsed table. A malformed row is written to the error log with its
// line number and left out; the content tests keep the file clean.
platform::l10n::TermTable LoadTermTable();

// A localization service over LoadTermTable(), in the given language. The
// app keeps it and installs it with Localization::SetCurrent.
std::unique_ptr<platform::l10n::Localization> MakeLocalization(
    std::string_view language = platform::l10n::English);

}  // namespace kelvorn::content
