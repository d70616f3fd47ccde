// Settings files people edit by hand: any text gives settings or one error
// naming its line, never a crash, and never a value in the message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/os/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto settings = platform::os::Settings::Parse(text, "f");
    for (const std::string& name : settings.Names()) {
      kelvorn::fuzz::Require(!name.empty(), "names are never empty");
      const auto value = settings.FromFile(name);
      kelvorn::fuzz::Require(value.has_value(), "every listed name has a value");
      kelvorn::fuzz::Require(value->text.find('\n') == std::string::npos, "a value stays on its line");
      kelvorn::fuzz::Require(value->text.find('\0') == std::string::npos, "a value holds no NUL byte");
    }
  } catch (const platform::os::SettingsError& e) {
    kelvorn::fuzz::Require(std::string_view(e.what()).starts_with("f line "), "errors name the line");
  }
  return 0;
}
