// Decoded QR texts and the codes file: the catalogue lookups must agree with
// each other for any text, and the codes file parser refuses or returns a
// full, well-formed catalogue.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "game/qr/QrNames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kelvorn::QrNames;
  using kelvorn::fuzz::Require;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const bool valid = QrNames::IsQrCodeValid(text);
  const kelvorn::Animal animal = QrNames::GetAnimal(text);
  const kelvorn::QrCodeLocation location = QrNames::GetQrCodeLocation(text);
  Require(valid == (animal != kelvorn::Animal::None), "a valid code has an animal");
  Require(valid == (location != kelvorn::QrCodeLocation::None), "a valid code has a location");
  if (QrNames::IsStartGameCode(text)) Require(animal == kelvorn::Animal::BlueWhale, "start codes are the start animal");
  if (QrNames::IsEndGameCode(text)) Require(animal == kelvorn::Animal::BlueWhaleWithMom, "end codes are the end animal");

  try {
    const auto codes = QrNames::ParseCodesCsv(text);
    for (const auto& code : codes) Require(code.content.size() == QrNames::CodeLength, "parsed codes are 16 characters");
  } catch (const std::invalid_argument&) {
    // refused with a message: fine
  }
  return 0;
}
