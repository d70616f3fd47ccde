// The term table people edit: any text parses into good rows and errors
// with line numbers, without throwing or reading past the text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/l10n/TermCsv.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view csv(reinterpret_cast<const char*>(data), size);
  const auto result = kelvorn::content::ParseTermCsv(csv);
  for (const auto& error : result.errors) {
    kelvorn::fuzz::Require(error.line >= 1, "errors name a line from 1 on");
    kelvorn::fuzz::Require(!error.message.empty(), "errors say what is wrong");
  }
  return 0;
}
