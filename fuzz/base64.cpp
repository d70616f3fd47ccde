// Stored encrypted entries are Base64 text read back from a file anyone
// could edit: any text decodes to the one byte string it encodes, or is
// refused; and any bytes come back from their own encoding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/crypto/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::crypto;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto bytes = Base64Decode(text);
    kelvorn::fuzz::Require(Base64Encode(bytes) == text, "only canonical text decodes");
  } catch (const FormatError&) {
  }
  const std::span<const std::uint8_t> raw(data, size);
  const auto back = Base64Decode(Base64Encode(raw));
  kelvorn::fuzz::Require(back.size() == size && std::equal(back.begin(), back.end(), data), "bytes survive their encoding");
  return 0;
}
