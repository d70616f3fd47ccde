#pragma once
// The collections the store knows and how their names reach SQL. A
// collection's table name and a field's JSON key are written into statements
// (an index is matched by its expression, so they cannot be parameters);
// both are checked here against a strict pattern first, and every value is
// always a bound parameter.

#include <string>
#include <string_view>

namespace platform::clouddb {

inline constexpr int SchemaVersion = 1;

// The table of a collection the schema created ("Users" → "doc_users");
// throws DbError for any other name.
std::string TableOf(std::string_view collection);
// A field name fit for a statement: 1 to 64 ASCII letters, digits or "_",
// not starting with a digit; throws DbError otherwise.
const std::string& CheckedField(const std::string& field);

}  // namespace platform::clouddb
