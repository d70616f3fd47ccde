// The address rule a player's typed address must pass: any bytes are judged
// without crashing and in one pass, and the verdict keeps the rule's own
// promises (no "/", well-formed UTF-8, an "@", case ignored).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/text/Utf8.h"
#include "fuzz/FuzzSupport.h"
#include "game/leaderboard/EmailRule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view email(reinterpret_cast<const char*>(data), size);
  const bool valid = kelvorn::IsEmailAddressValid(email);
  if (valid) {
    kelvorn::fuzz::Require(!email.empty(), "an empty address is refused");
    kelvorn::fuzz::Require(email.find('/') == std::string_view::npos, "an address with / is refused");
    kelvorn::fuzz::Require(email.find('@') != std::string_view::npos, "a valid address has an @");
    kelvorn::fuzz::Require(engine::utf8::IsValid(email), "a valid address is well-formed UTF-8");
    kelvorn::fuzz::Require(!kelvorn::IsEmailAddressValid(std::string(email) + "/"), "appending / refuses it");
  }
  std::string upper(email);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  kelvorn::fuzz::Require(kelvorn::IsEmailAddressValid(upper) == valid, "case is ignored");
  return 0;
}
