/*
 * Turns collection and field names into text that may be joined into SQL: a collection is looked
 * up in a fixed list, while a field is tested character by character and handed back unchanged.
 */
#include "platform/clouddb/Schema.h"

#include <array>

#include "platform/clouddb/Backend.h"

namespace platform::clouddb {
namespace {

struct Known {
  std::string_view collection, table;
};
// The migrations create one table per entry.
constexpr std::array kCollections{Known{"Users", "doc_users"}};

bool IsIdentifier(std::string_view s) {
  if (s.empty() || s.size() > 64 || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

std::string TableOf(std::string_view collection) {
  for (const Known& k : kCollections)
    if (k.collection == collection) return std::string(k.table);
  throw DbError("unknown collection (the schema has only \"Users\")");
}

// The result refers to the argument, so it lives only as long as that string does.
const std::string& CheckedField(const std::string& field) {
  if (!IsIdentifier(field)) throw DbError("field name not allowed in a query (letters, digits and _ only)");
  return field;
}

}  // namespace platform::clouddb
