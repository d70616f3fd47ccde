#pragma once
// The catalogue of printed QR codes: two sets of 27 codes (maze and home),
// each a start code, an end code and one code per animal from Seagull to
// Seahorse. Turns a decoded text into a location and an Animal.
//
// The code contents are deployment data kept in content/codes/codes.csv and
// compiled in; the file is checked while QrNames.cpp compiles, so a malformed
// edit fails the build. Everything here is constant-initialized: safe to use
// from any thread and from other static initializers.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "game/animals/Animal.h"
#include "game/qr/QrCodeLocation.h"

namespace kelvorn {

// One printed code: its field name, its text and what it stands for.
struct QrCode {
  std::string_view name;     // "LAB_SEAL_QR_CODE"
  std::string_view content;  // the 16 characters the printed code holds
  QrCodeLocation location;   // Labyrinth for LAB_ codes, Home for HOME_ codes
  Animal animal;             // BlueWhale for start codes, BlueWhaleWithMom for end codes
};

// Code text to Animal for one code set; keeps insertion order, compares
// exactly (case-sensitive, no trimming).
class QrCodeToAnimalMap {
 public:
  struct Entry {
    std::string_view code;
    Animal animal;
  };
  static constexpr std::size_t Size = 27;

  constexpr explicit QrCodeToAnimalMap(const std::array<Entry, Size>& entries) : _entries(entries) {}

  constexpr std::size_t size() const { return _entries.size(); }
  constexpr auto begin() const { return _entries.begin(); }
  constexpr auto end() const { return _entries.end(); }

  bool ContainsKey(std::string_view code) const;     // code is one of the keys
  std::optional<Animal> Find(std::string_view code) const;  // the code's animal, or none

 private:
  std::array<Entry, Size> _entries;
};

class QrNames {
 public:
  QrNames() = delete;

  static constexpr std::size_t CodeCount = 54;   // printed codes in both sets
  static constexpr std::size_t CodeLength = 16;  // characters per code content

  /* MAZE SET */
  static const std::string_view LAB_START_GAME_QR_CODE;
  static const std::string_view LAB_END_GAME_QR_CODE;
  static const std::string_view LAB_SEAGULL_QR_CODE;
  static const std::string_view LAB_SEAL_QR_CODE;
  static const std::string_view LAB_SEA_URCHIN_QR_CODE;
  static const std::string_view LAB_PENGUIN_QR_CODE;
  static const std::string_view LAB_EMPEROR_ANGELFISH_QR_CODE;
  static const std::string_view LAB_KILLER_WHALE_QR_CODE;
  static const std::string_view LAB_GREAT_WHITE_SHARK_QR_CODE;
  static const std::string_view LAB_BUTTERFLY_FISH_QR_CODE;
  static const std::string_view LAB_OCTOPUS_QR_CODE;
  static const std::string_view LAB_MARLIN_QR_CODE;
  static const std::string_view LAB_WALRUS_QR_CODE;
  static const std::string_view LAB_YELLOW_BOXFISH_QR_CODE;
  static const std::string_view LAB_JELLYFISH_QR_CODE;
  static const std::string_view LAB_MANTA_QR_CODE;
  static const std::string_view LAB_BARRACUDA_QR_CODE;
  static const std::string_view LAB_CRAB_QR_CODE;
  static const std::string_view LAB_MOORISH_IDOL_QR_CODE;
  static const std::string_view LAB_DOLPHIN_QR_CODE;
  static const std::string_view LAB_PTEROIS_QR_CODE;
  static const std::string_view LAB_NURSE_SHARK_QR_CODE;
  static const std::string_view LAB_GREEN_SEA_TURTLE_QR_CODE;
  static const std::string_view LAB_CLOWNFISH_QR_CODE;
  static const std::string_view LAB_ANOPLOGASTER_QR_CODE;
  static const std::string_view LAB_YELLOWFIN_TUNA_QR_CODE;
  static const std::string_view LAB_SEAHORSE_QR_CODE;

  /* HOME SET */
  static const std::string_view HOME_START_GAME_QR_CODE;
  static const std::string_view HOME_END_GAME_QR_CODE;
  static const std::string_view HOME_SEAGULL_QR_CODE;
  static const std::string_view HOME_SEAL_QR_CODE;
  static const std::string_view HOME_SEA_URCHIN_QR_CODE;
  static const std::string_view HOME_PENGUIN_QR_CODE;
  static const std::string_view HOME_EMPEROR_ANGELFISH_QR_CODE;
  static const std::string_view HOME_KILLER_WHALE_QR_CODE;
  static const std::string_view HOME_GREAT_WHITE_SHARK_QR_CODE;
  static const std::string_view HOME_BUTTERFLY_FISH_QR_CODE;
  static const std::string_view HOME_OCTOPUS_QR_CODE;
  static const std::string_view HOME_MARLIN_QR_CODE;
  static const std::string_view HOME_WALRUS_QR_CODE;
  static const std::string_view HOME_YELLOW_BOXFISH_QR_CODE;
  static const std::string_view HOME_JELLYFISH_QR_CODE;
  static const std::string_view HOME_MANTA_QR_CODE;
  static const std::string_view HOME_BARRACUDA_QR_CODE;
  static const std::string_view HOME_CRAB_QR_CODE;
  static const std::string_view HOME_MOORISH_IDOL_QR_CODE;
  static const std::string_view HOME_DOLPHIN_QR_CODE;
  static const std::string_view HOME_PTEROIS_QR_CODE;
  static const std::string_view HOME_NURSE_SHARK_QR_CODE;
  static const std::string_view HOME_GREEN_SEA_TURTLE_QR_CODE;
  static const std::string_view HOME_CLOWNFISH_QR_CODE;
  static const std::string_view HOME_ANOPLOGASTER_QR_CODE;
  static const std::string_view HOME_YELLOWFIN_TUNA_QR_CODE;
  static const std::string_view HOME_SEAHORSE_QR_CODE;

  /* TABLES */
  // Start code to BlueWhale, the 25 animal codes to their animals, end code
  // to BlueWhaleWithMom, in that order.
  static const QrCodeToAnimalMap LabQrCodeToAnimalMapper;
  static const QrCodeToAnimalMap HomeQrCodeToAnimalMapper;

  /* CLASSIFICATION */
  // A missing text (std::nullopt, or a null pointer) is no code: None / false.
  static QrCodeLocation GetQrCodeLocation(std::optional<std::string_view> qrCode);  // Labyrinth, Home or None
  static bool IsQrCodeValid(std::optional<std::string_view> qrCode);    // a code of either set
  static bool IsStartGameCode(std::optional<std::string_view> qrCode);  // either set's start code
  static bool IsEndGameCode(std::optional<std::string_view> qrCode);    // either set's end code
  static Animal GetAnimal(std::optional<std::string_view> qrCode);      // the code's animal, or None

  // C strings: a literal picks these, and a null pointer counts as missing.
  static QrCodeLocation GetQrCodeLocation(const char* qrCode) { return GetQrCodeLocation(Text(qrCode)); }
  static bool IsQrCodeValid(const char* qrCode) { return IsQrCodeValid(Text(qrCode)); }
  static bool IsStartGameCode(const char* qrCode) { return IsStartGameCode(Text(qrCode)); }
  static bool IsEndGameCode(const char* qrCode) { return IsEndGameCode(Text(qrCode)); }
  static Animal GetAnimal(const char* qrCode) { return GetAnimal(Text(qrCode)); }

  /* DEPLOYMENT DATA */
  // Every printed code in file order: the maze set (start, end, the animals
  // in enumeration order), then the home set the same way. For the tool that
  // prints the code sheets.
  static const std::array<QrCode, CodeCount>& AllCodes();

  // Parses the text of a codes.csv: the header "name,content", then one
  // "NAME,content" line per code in AllCodes() order; LF or CRLF line ends.
  // Throws std::invalid_argument naming the line and the fault when a name
  // is missing or out of order, a content is not 16 ASCII letters and digits
  // with both cases and a digit, or two contents are equal. The returned
  // views point into csv.
  static std::array<QrCode, CodeCount> ParseCodesCsv(std::string_view csv);

 private:
  static std::optional<std::string_view> Text(const char* qrCode) {
    if (qrCode == nullptr) return std::nullopt;
    return std::string_view(qrCode);
  }
};

}  // namespace kelvorn
