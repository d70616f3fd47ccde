#pragma once
// Readable C++ names of classes, with their namespace ("kelvorn::ScreenManager").

#include <string>
#include <typeindex>
#include <typeinfo>

namespace kelvorn {

std::string Demangle(const char* mangled);
inline std::string TypeName(const std::type_info& type) { return Demangle(type.name()); }
inline std::string TypeName(std::type_index type) { return Demangle(type.name()); }

// The class name without its namespace ("ScreenManager").
std::string ShortTypeName(std::type_index type);

}  // namespace kelvorn
