#pragma once
// How a document's fields are stored by both backends: the fields as one
// JSON object (numbers as numbers, so the store can filter and order them)
// and beside it a JSON object of kind tags, so a 32-bit integer comes back as
// one and a timestamp as a timestamp. Text that JSON cannot carry as it is
// (a NUL, bytes that are not UTF-8) is stored hex-coded under its own tag and
// comes back byte for byte.

#include <string>
#include <string_view>

#include "platform/clouddb/Value.h"

namespace platform::clouddb {

struct EncodedFields {
  std::string fields;  // JSON object
  std::string kinds;   // JSON object: field -> tag
};

EncodedFields Encode(const Fields& fields);
// Throws DbError for a stored document that is not a JSON object. A field
// without a tag, or with one this version does not know, is read from its
// JSON as well as it can be.
Fields Decode(std::string_view fields, std::string_view kinds);
// The JSON text one value is stored as (what an equality filter compares).
std::string EncodeValue(const Value& value);

std::string Hex(std::string_view bytes);
// UTF-8 without NUL: stored as it is; other text is hex-coded.
bool IsPlainText(const std::string& text);

}  // namespace platform::clouddb
