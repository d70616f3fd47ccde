/*
 * Turns CSV text into term rows and error messages in one forward pass. Reader splits the text
 * into records and notes syntax faults, while ParseTermCsv judges each record: header first, then
 * field count, key spelling and duplicates. The two share only the reader's position and line
 * counter, which move together, so a row's line number stays right after quoted line breaks.
 */
#include "content/l10n/TermCsv.h"

#include <map>
#include <optional>

namespace kelvorn::content {
namespace {

struct Record {
  int line = 0;
  std::vector<std::string> fields;
  std::optional<std::string> fault;  // a syntax fault found while reading it
};

// Splits the text into records, keeping track of lines so that every fault
// can name where its row starts (a quoted field may span lines).
class Reader {
 public:
  explicit Reader(std::string_view text) : _text(text) {
    // Left in place, the mark would become part of the first field and the header comparison would
    // fail.
    if (_text.starts_with("\xEF\xBB\xBF")) _text.remove_prefix(3);
  }

  bool AtEnd() const { return _pos >= _text.size(); }

  Record Next() {
    Record r;
    r.line = _line;
    std::string field;
    for (;;) {
      if (AtEnd()) {
        r.fields.push_back(std::move(field));
        return r;
      }
      char c = _text[_pos];
      // A quote opens a quoted field only as its first character; after a space it is a fault.
      if (c == '"' && field.empty()) {
        if (!ReadQuoted(field)) {
          r.fault = "a quoted field is never closed";
          r.fields.push_back(std::move(field));
          return r;
        }
        if (!AtEnd() && !IsSeparator(_text[_pos])) {
          r.fault = "text after the closing quote of a field (put the whole field in quotes "
                    "and double the quotes inside it)";
          SkipLine();
          r.fields.push_back(std::move(field));
          return r;
        }
        // The separator or end of text is still unread; the next turn handles it and stores the
        // field.
        continue;
      }
      if (c == ',') {
        ++_pos;
        r.fields.push_back(std::move(field));
        field.clear();
        continue;
      }
      if (c == '\r' || c == '\n') {
        EndLine();
        r.fields.push_back(std::move(field));
        return r;
      }
      if (c == '"') {
        r.fault = "a quote inside an unquoted field (put the field in quotes and double the "
                  "quote)";
        SkipLine();
        r.fields.push_back(std::move(field));
        return r;
      }
      field += c;
      ++_pos;
    }
  }

 private:
  static bool IsSeparator(char c) { return c == ',' || c == '\r' || c == '\n'; }

  // At the opening quote; reads up to and past the closing one.
  bool ReadQuoted(std::string& field) {
    // Turns "a""b" into a"b: a doubled quote adds one and steps two, a single one ends the field.
    ++_pos;
    while (!AtEnd()) {
      char c = _text[_pos];
      if (c == '"') {
        if (_pos + 1 < _text.size() && _text[_pos + 1] == '"') {
          field += '"';
          _pos += 2;
          continue;
        }
        ++_pos;
        return true;
      }
      if (c == '\r' || c == '\n') {
        EndLine();
        // Every kind of line break inside quotes is stored as a plain LF.
        field += '\n';
        continue;
      }
      field += c;
      ++_pos;
    }
    return false;
  }

  // At a line break (LF, CRLF or a lone CR); steps past it.
  void EndLine() {
    // CRLF moves two characters but counts as one line.
    if (_text[_pos] == '\r' && _pos + 1 < _text.size() && _text[_pos + 1] == '\n') ++_pos;
    ++_pos;
    ++_line;
  }

  // Drops the rest of a faulty line so that the next record starts on a fresh one.
  void SkipLine() {
    while (!AtEnd() && _text[_pos] != '\r' && _text[_pos] != '\n') ++_pos;
    if (!AtEnd()) EndLine();
  }

  std::string_view _text;
  std::size_t _pos = 0;
  int _line = 1;
};

// A row of bare commas is not blank: it has several fields and goes on to the checks.
bool IsBlank(const Record& r) { return !r.fault && r.fields.size() == 1 && r.fields[0].empty(); }

bool IsTermKey(std::string_view term) {
  if (term.empty()) return false;
  for (char c : term)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

TermCsvResult ParseTermCsv(std::string_view csv, std::string_view sourceName) {
  TermCsvResult result;
  auto fail = [&](int line, const std::string& what) {
    result.errors.push_back(
        {line, std::string(sourceName) + " line " + std::to_string(line) + ": " + what});
  };

  Reader reader(csv);
  bool haveHeader = false;
  std::map<std::string, int, std::less<>> firstLine;
  while (!reader.AtEnd()) {
    Record r = reader.Next();
    if (IsBlank(r)) continue;
    if (r.fault) {
      fail(r.line, *r.fault);
      // Without a header no later row can be judged, so a fault here ends the parse.
      if (!haveHeader) return result;
      continue;
    }
    if (!haveHeader) {
      if (r.fields != std::vector<std::string>{"term", "Polish", "English"}) {
        fail(r.line, "the first row must be the header \"term,Polish,English\"");
        return result;
      }
      haveHeader = true;
      continue;
    }
    if (r.fields.size() != 3) {
      fail(r.line, "expected 3 fields (term,Polish,English), found " +
                       std::to_string(r.fields.size()));
      continue;
    }
    const std::string& term = r.fields[0];
    if (!IsTermKey(term)) {
      fail(r.line, "term \"" + term + "\" is not in upper snake case (A-Z, 0-9, _)");
      continue;
    }
    if (auto it = firstLine.find(term); it != firstLine.end()) {
      fail(r.line, "term \"" + term + "\" already defined on line " + std::to_string(it->second));
      continue;
    }
    // Recorded only after every check, so a rejected row never reserves its term; the first good
    // row wins.
    firstLine.emplace(term, r.line);
    result.table.push_back({term, {std::move(r.fields[1]), std::move(r.fields[2])}});
  }
  // Also reached when the text holds nothing but blank lines.
  if (!haveHeader) fail(1, "the file is empty; expected the header \"term,Polish,English\"");
  return result;
}

}  // namespace kelvorn::content
