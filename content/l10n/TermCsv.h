#pragma once
// Reads the term table people edit (terms.csv) into the localization port's
// table. The file is CSV as spreadsheets write it: a header row
// "term,Polish,English", one row per term, fields with commas, quotes or
// line breaks in double quotes, a quote inside them doubled. UTF-8, with or
// without a byte-order mark, LF or CRLF.

#include <string>
#include <string_view>
#include <vector>

#include "platform/l10n/Localization.h"

namespace kelvorn::content {

struct TermCsvError {
  int line;             // 1-based line where the faulty row starts
  std::string message;  // "terms.csv line 7: expected 3 fields ..."
};

struct TermCsvResult {
  platform::l10n::TermTable table;   // every good row, in file order
  std::vector<TermCsvError> errors;  // every bad row; none means the file is clean
};

// Parses the whole text. A bad row is reported and left out, the rest still
// loads, so one typo cannot blank the whole interface. A missing or wrong
// header stops the parse: the columns cannot be trusted.
TermCsvResult ParseTermCsv(std::string_view csv, std::string_view sourceName = "terms.csv");

}  // namespace kelvorn::content
