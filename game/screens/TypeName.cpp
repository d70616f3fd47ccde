/*
 * Turns compiler type names into readable ones, with or without the namespace.
 */
#include "game/screens/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace kelvorn {

std::string Demangle(const char* mangled) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(mangled);
}

std::string ShortTypeName(std::type_index type) {
  std::string full = TypeName(type);
  auto pos = full.rfind("::");
  // "kelvorn::ScreenManager" has its last "::" at 7, so the name starts at 9.
  return pos == std::string::npos ? full : full.substr(pos + 2);
}

}  // namespace kelvorn
