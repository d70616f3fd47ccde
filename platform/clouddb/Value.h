#pragma once
// What a document holds: fields by name, each a value of one of the kinds
// below. A document is written whole and read whole.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace platform::clouddb {

// An instant in UTC, whole milliseconds since 1970-01-01 00:00.
struct Timestamp {
  std::int64_t unixMs = 0;
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// Raw bytes; kept apart from text so a picture or a hash never passes for a name.
struct Bytes {
  std::vector<std::uint8_t> data;
  friend bool operator==(const Bytes&, const Bytes&) = default;
};

using Value = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, Timestamp, Bytes>;
using Fields = std::map<std::string, Value>;

struct Document {
  std::string id;
  Fields fields;
};

// The default text form: decimal digits for numbers, the text itself for a
// string, "true"/"false", "" for null, ISO 8601 UTC for a timestamp, hex for bytes.
std::string ToText(const Value& value);
const char* KindName(const Value& value);  // "null", "bool", "int32", ...

}  // namespace platform::clouddb
