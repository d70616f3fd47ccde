/*
 * Turns a document's fields into two JSON texts and back: one object holds the values, the other a
 * type tag under the same field name, because JSON alone cannot tell a 32-bit integer from a
 * 64-bit one or bytes from a string. A field year with the 32-bit value 2026 becomes {"year":2026}
 * and {"year":"i32"}. Encode gets both halves from ToJson; Decode pairs them by name and passes
 * them to FromJson, which falls back to Guess when the tag does not fit the value.
 */
#include "platform/clouddb/Codec.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/text/Utf8.h"
#include "platform/clouddb/Backend.h"

namespace platform::clouddb {
namespace {

using nlohmann::json;


// The reverse of Hex, and as strict: lower-case digits in pairs, or DbError. "4a" gives 4 * 16 +
// 10 = 74, the letter J.
std::string Unhex(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2) throw DbError("stored bytes are not hex");
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) throw DbError("stored bytes are not hex");
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// The value and its tag.
std::pair<json, const char*> ToJson(const Value& v) {
  struct Visit {
    std::pair<json, const char*> operator()(std::monostate) const { return {nullptr, "null"}; }
    std::pair<json, const char*> operator()(bool b) const { return {b, "bool"}; }
    std::pair<json, const char*> operator()(std::int32_t i) const { return {i, "i32"}; }
    std::pair<json, const char*> operator()(std::int64_t i) const { return {i, "i64"}; }
    std::pair<json, const char*> operator()(double d) const {
      // JSON has no NaN or infinity, and the library would write null for them, so they travel as
      // words under the same f64 tag.
      if (std::isfinite(d)) return {d, "f64"};
      return {std::isnan(d) ? "nan" : (d > 0 ? "inf" : "-inf"), "f64"};
    }
    std::pair<json, const char*> operator()(const std::string& s) const {
      // The library's dump throws on invalid UTF-8, so such a string goes as hex under its own
      // tag: the bytes 61 ff become "61ff" with strx.
      if (IsPlainText(s)) return {s, "str"};
      return {Hex(s), "strx"};
    }
    std::pair<json, const char*> operator()(const Timestamp& t) const { return {t.unixMs, "ts"}; }
    std::pair<json, const char*> operator()(const Bytes& b) const {
      return {Hex(std::string_view(reinterpret_cast<const char*>(b.data.data()), b.data.size())), "bytes"};
    }
  };
  return std::visit(Visit{}, v);
}

// Picks a type from the JSON alone, so what went in as a 32-bit integer comes back as a 64-bit
// one.
Value Guess(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return std::monostate{};
    case json::value_t::boolean: return j.get<bool>();
    case json::value_t::number_integer: return j.get<std::int64_t>();
    // The parser gives every non-negative integer this type, so a plain 5 comes through here.
    // Above the signed 64-bit maximum the value becomes a double and may lose its last digits.
    case json::value_t::number_unsigned: {
      const auto u = j.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(u);
      return static_cast<double>(u);
    }
    case json::value_t::number_float: return j.get<double>();
    case json::value_t::string: return j.get<std::string>();
    default: return j.dump();  // an array or object from elsewhere, kept readable as text
  }
}

// A tag counts only if the JSON type agrees with it; each mismatch falls through to Guess, so a
// wrong tag costs the exact type and not the document.
Value FromJson(const json& j, std::string_view tag) {
  try {
    if (tag == "null" && j.is_null()) return std::monostate{};
    if (tag == "bool" && j.is_boolean()) return j.get<bool>();
    if (tag == "i32" && j.is_number_integer()) {
      const auto i = j.get<std::int64_t>();
      // 3000000000 tagged i32 does not fit and comes back from Guess as a 64-bit integer.
      if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(i);
    }
    if (tag == "i64" && j.is_number_integer()) return j.get<std::int64_t>();
    // Takes integers too, so a double stored as 2 instead of 2.0 is still a double when read.
    if (tag == "f64" && j.is_number()) return j.get<double>();
    if (tag == "f64" && j.is_string()) {
      const auto s = j.get<std::string>();
      if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
      if (s == "inf") return std::numeric_limits<double>::infinity();
      if (s == "-inf") return -std::numeric_limits<double>::infinity();
    }
    if (tag == "str" && j.is_string()) return j.get<std::string>();
    if (tag == "strx" && j.is_string()) return Unhex(j.get<std::string>());
    if (tag == "ts" && j.is_number_integer()) return Timestamp{j.get<std::int64_t>()};
    if (tag == "bytes" && j.is_string()) {
      const std::string raw = Unhex(j.get<std::string>());
      return Bytes{{raw.begin(), raw.end()}};
    }
  } catch (const DbError&) {
  }
  return Guess(j);
}

}  // namespace

// NUL is valid UTF-8, hence the separate test.
bool IsPlainText(const std::string& s) { return s.find('\0') == std::string::npos && engine::utf8::IsValid(s); }

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, because a negative char would give a negative index after the shift.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

EncodedFields Encode(const Fields& fields) {
  // Made objects at once, so a document without fields is written as {} and not null, which Decode
  // would refuse.
  json values = json::object(), kinds = json::object();
  for (const auto& [name, value] : fields) {
    // A field name is text too; one JSON cannot carry is refused, not mangled.
    if (!IsPlainText(name)) throw DbError("a field name is not UTF-8 text without NUL");
    auto [j, tag] = ToJson(value);
    values[name] = std::move(j);
    kinds[name] = tag;
  }
  return {values.dump(), kinds.dump()};
}

// Leaves the tag out, so the 32-bit and the 64-bit integer 5 give the same text.
std::string EncodeValue(const Value& value) { return ToJson(value).first.dump(); }

Fields Decode(std::string_view fieldsText, std::string_view kindsText) {
  // With false as the last argument a parse error yields a discarded value instead of the
  // library's own exception, so callers get DbError.
  const json values = json::parse(fieldsText, nullptr, false);
  if (values.is_discarded() || !values.is_object()) throw DbError("a stored document is not a JSON object");
  json kinds = json::parse(kindsText, nullptr, false);
  // Unreadable tags are no reason to lose the values: with an empty object every field goes
  // through Guess.
  if (kinds.is_discarded() || !kinds.is_object()) kinds = json::object();
  Fields out;
  for (const auto& [name, j] : values.items()) {
    const auto tag = kinds.find(name);
    out[name] = tag != kinds.end() && tag->is_string() ? FromJson(j, tag->get<std::string>()) : Guess(j);
  }
  return out;
}

}  // namespace platform::clouddb
