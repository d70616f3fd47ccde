#pragma once
// A bag of values handed from a requester to the screen being shown. Each
// value keeps its type; the type is tested when it is read.

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Log.h"
#include "game/screens/TypeName.h"

namespace kelvorn {

// The invalid-cast error, with a message.
class InvalidCastException : public std::bad_cast {
 public:
  explicit InvalidCastException(std::string message) : _message(std::move(message)) {}
  const char* what() const noexcept override { return _message.c_str(); }

 private:
  std::string _message;
};

struct SharedDataKeys {
  static inline const std::string AnimalEnum = "ANIMAL_ENUM";
  static inline const std::string ScannedAnimal = "SCANNED_ANIMAL";
  static inline const std::string QrScannedLocation = "SCANNED_LOCATION";
};

class SharedData {
 public:
  // A key already present is a duplicate-key error (std::invalid_argument).
  void PutString(const std::string& key, std::optional<std::string> value);
  void PutObject(const std::string& key, std::any value);  // an empty any stores none
  template <typename T>
  void Put(const std::string& key, T value) {
    PutObject(key, std::any(std::move(value)));
  }

  // Missing key: logged, default. Another type: the error text logged, default.
  std::optional<std::string> GetString(const std::string& key,
                                       std::optional<std::string> defaultValue = std::nullopt) const;

  // Missing key: logged, default. Stored none: T{}. Another type: logged, default.
  template <typename T>
  T Get(const std::string& key, T defaultValue) const {
    const std::any* v = Find(key);
    if (!v) return defaultValue;
    if (!v->has_value()) return T{};
    if (const T* t = std::any_cast<T>(v)) return *t;
    engine::LogError(CastError(key, *v, typeid(T)));
    return defaultValue;
  }

  // Missing key: logged, default. Another type, or none for an enumeration:
  // InvalidCastException raised to the caller.
  template <typename T>
  T GetObject(const std::string& key, T defaultValue) const {
    const std::any* v = Find(key);
    if (!v) return defaultValue;
    if (!v->has_value()) {
      if constexpr (std::is_enum_v<T>) throw InvalidCastException(CastError(key, *v, typeid(T)));
      return T{};
    }
    if (const T* t = std::any_cast<T>(v)) return *t;
    throw InvalidCastException(CastError(key, *v, typeid(T)));
  }

  bool ContainsKey(const std::string& key) const { return _data.contains(key); }
  std::size_t Count() const { return _data.size(); }

 private:
  const std::any* Find(const std::string& key) const;  // logs a missing key
  static std::string CastError(const std::string& key, const std::any& value, const std::type_info& to);
  std::map<std::string, std::any> _data;
};

}  // namespace kelvorn
