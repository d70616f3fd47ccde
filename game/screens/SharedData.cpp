/*
 * Stores values of mixed types under string keys, each key written once, and tests the type on
 * reading. Find is the lookup the readers share, and CastError builds the message for a type
 * mismatch.
 */
#include "game/screens/SharedData.h"

namespace kelvorn {

void SharedData::PutString(const std::string& key, std::optional<std::string> value) {
  // An absent string is stored as an empty any, so its key still counts as present.
  PutObject(key, value ? std::any(std::move(*value)) : std::any());
}

void SharedData::PutObject(const std::string& key, std::any value) {
  if (_data.contains(key))
    throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
  _data.emplace(key, std::move(value));
}

std::optional<std::string> SharedData::GetString(const std::string& key,
                                                 std::optional<std::string> defaultValue) const {
  const std::any* v = Find(key);
  if (!v) return defaultValue;
  // A stored none comes back as none, not as the default.
  if (!v->has_value()) return std::nullopt;
  // The type must match exactly: a const char* stored through Put is not read as a string.
  if (const auto* s = std::any_cast<std::string>(v)) return *s;
  engine::LogError(CastError(key, *v, typeid(std::string)));
  return defaultValue;
}

const std::any* SharedData::Find(const std::string& key) const {
  auto it = _data.find(key);
  if (it == _data.end()) {
    engine::LogError("Key: " + key + " not found!");
    return nullptr;
  }
  return &it->second;
}

std::string SharedData::CastError(const std::string& key, const std::any& value, const std::type_info& to) {
  auto name = [](const std::type_info& t) { return t == typeid(std::string) ? std::string("string") : TypeName(t); };
  std::string from = value.has_value() ? name(value.type()) : "none";
  return "Unable to cast the value of key " + key + " from " + from + " to " + name(to) + ".";
}

}  // namespace kelvorn
