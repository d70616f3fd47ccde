// QrNames.cpp
//   SLOTS     — the 54 codes the catalogue expects, in file order
//   PARSER    — codes.csv reader, usable at compile time and at run time
//   DATA      — the compiled-in file, checked while compiling
//   FIELDS    — the static fields and tables, all constant-initialized
//   QUERIES   — classification of a decoded text

#include "game/qr/QrNames.h"

#include <stdexcept>
#include <string>

#include "QrCodesCsv.h"  // generated from content/codes/codes.csv

namespace kelvorn {
namespace {

/* SLOTS */

struct Slot {
  std::string_view name;
  QrCodeLocation location;
  // BuildTable recognises the start and end rows by this value alone: BlueWhale marks the start
  // code of a location and BlueWhaleWithMom its end code, so no other row may use either.
  Animal animal;
};

constexpr QrCodeLocation Lab = QrCodeLocation::Labyrinth;
constexpr QrCodeLocation Home = QrCodeLocation::Home;

constexpr std::array<Slot, QrNames::CodeCount> Slots = {{
    {"LAB_START_GAME_QR_CODE", Lab, Animal::BlueWhale},
    {"LAB_END_GAME_QR_CODE", Lab, Animal::BlueWhaleWithMom},
    {"LAB_SEAGULL_QR_CODE", Lab, Animal::Seagull},
    {"LAB_SEAL_QR_CODE", Lab, Animal::Seal},
    {"LAB_SEA_URCHIN_QR_CODE", Lab, Animal::SeaUrchin},
    {"LAB_PENGUIN_QR_CODE", Lab, Animal::Penguin},
    {"LAB_EMPEROR_ANGELFISH_QR_CODE", Lab, Animal::EmperorAngelfish},
    {"LAB_KILLER_WHALE_QR_CODE", Lab, Animal::KillerWhale},
    {"LAB_GREAT_WHITE_SHARK_QR_CODE", Lab, Animal::GreatWhiteShark},
    {"LAB_BUTTERFLY_FISH_QR_CODE", Lab, Animal::ButterflyFish},
    {"LAB_OCTOPUS_QR_CODE", Lab, Animal::Octopus},
    {"LAB_MARLIN_QR_CODE", Lab, Animal::Marlin},
    {"LAB_WALRUS_QR_CODE", Lab, Animal::Walrus},
    {"LAB_YELLOW_BOXFISH_QR_CODE", Lab, Animal::YellowBoxfish},
    {"LAB_JELLYFISH_QR_CODE", Lab, Animal::Jellyfish},
    {"LAB_MANTA_QR_CODE", Lab, Animal::Manta},
    {"LAB_BARRACUDA_QR_CODE", Lab, Animal::Barracuda},
    {"LAB_CRAB_QR_CODE", Lab, Animal::Crab},
    {"LAB_MOORISH_IDOL_QR_CODE", Lab, Animal::MoorishIdol},
    {"LAB_DOLPHIN_QR_CODE", Lab, Animal::Dolphin},
    {"LAB_PTEROIS_QR_CODE", Lab, Animal::Pterois},
    {"LAB_NURSE_SHARK_QR_CODE", Lab, Animal::NurseShark},
    {"LAB_GREEN_SEA_TURTLE_QR_CODE", Lab, Animal::GreenSeaTurtle},
    {"LAB_CLOWNFISH_QR_CODE", Lab, Animal::Clownfish},
    {"LAB_ANOPLOGASTER_QR_CODE", Lab, Animal::Anoplogaster},
    {"LAB_YELLOWFIN_TUNA_QR_CODE", Lab, Animal::YellowfinTuna},
    {"LAB_SEAHORSE_QR_CODE", Lab, Animal::Seahorse},
    {"HOME_START_GAME_QR_CODE", Home, Animal::BlueWhale},
    {"HOME_END_GAME_QR_CODE", Home, Animal::BlueWhaleWithMom},
    {"HOME_SEAGULL_QR_CODE", Home, Animal::Seagull},
    {"HOME_SEAL_QR_CODE", Home, Animal::Seal},
    {"HOME_SEA_URCHIN_QR_CODE", Home, Animal::SeaUrchin},
    {"HOME_PENGUIN_QR_CODE", Home, Animal::Penguin},
    {"HOME_EMPEROR_ANGELFISH_QR_CODE", Home, Animal::EmperorAngelfish},
    {"HOME_KILLER_WHALE_QR_CODE", Home, Animal::KillerWhale},
    {"HOME_GREAT_WHITE_SHARK_QR_CODE", Home, Animal::GreatWhiteShark},
    {"HOME_BUTTERFLY_FISH_QR_CODE", Home, Animal::ButterflyFish},
    {"HOME_OCTOPUS_QR_CODE", Home, Animal::Octopus},
    {"HOME_MARLIN_QR_CODE", Home, Animal::Marlin},
    {"HOME_WALRUS_QR_CODE", Home, Animal::Walrus},
    {"HOME_YELLOW_BOXFISH_QR_CODE", Home, Animal::YellowBoxfish},
    {"HOME_JELLYFISH_QR_CODE", Home, Animal::Jellyfish},
    {"HOME_MANTA_QR_CODE", Home, Animal::Manta},
    {"HOME_BARRACUDA_QR_CODE", Home, Animal::Barracuda},
    {"HOME_CRAB_QR_CODE", Home, Animal::Crab},
    {"HOME_MOORISH_IDOL_QR_CODE", Home, Animal::MoorishIdol},
    {"HOME_DOLPHIN_QR_CODE", Home, Animal::Dolphin},
    {"HOME_PTEROIS_QR_CODE", Home, Animal::Pterois},
    {"HOME_NURSE_SHARK_QR_CODE", Home, Animal::NurseShark},
    {"HOME_GREEN_SEA_TURTLE_QR_CODE", Home, Animal::GreenSeaTurtle},
    {"HOME_CLOWNFISH_QR_CODE", Home, Animal::Clownfish},
    {"HOME_ANOPLOGASTER_QR_CODE", Home, Animal::Anoplogaster},
    {"HOME_YELLOWFIN_TUNA_QR_CODE", Home, Animal::YellowfinTuna},
    {"HOME_SEAHORSE_QR_CODE", Home, Animal::Seahorse},
}};

/* PARSER */

// Kept as plain data so the same reader runs inside a constant expression
// (the build check) and at run time (where the fault becomes a message).
enum class CsvFault {
  None,
  // Also reported for a completely empty text, which has no first line to compare.
  BadHeader,
  MissingComma,
  // Covers a misspelt name and a row in the wrong place alike, since a name is compared only with
  // the one slot due on its line.
  WrongName,
  WrongLength,
  BadCharacter,
  NoUpperCase,
  NoLowerCase,
  NoDigit,
  Duplicate,
  MissingCodes,
  ExtraLine,
};

struct CsvResult {
  // Views into the text given to ReadCodesCsv, not copies, so that text must outlive them. After a
  // fault only the rows accepted before it are filled; the rest stay empty.
  std::array<std::string_view, QrNames::CodeCount> contents{};
  CsvFault fault = CsvFault::None;
  std::size_t line = 0;        // 1-based line of the fault
  // For MissingCodes this is also the number of codes read: 53 means that 53 were accepted and
  // that Slots[53] is the next one due.
  std::size_t slot = 0;        // the code expected on that line
  std::string_view found{};    // the offending line, name or content
  char character = 0;          // for BadCharacter
  std::size_t earlierLine = 0; // for Duplicate
};

// These three compare plain ASCII ranges because the reader must run in a constant expression,
// where the locale-dependent std::isupper family cannot be called.
constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads line by line and stops at the first fault, which it returns in the result instead of
// throwing, so the build check can inspect it. Each code line passes the checks for comma, name,
// length, characters, letter cases, digit and duplicates in that order; a line with several faults
// reports only the earliest of them.
constexpr CsvResult ReadCodesCsv(std::string_view text) {
  CsvResult result;
  // Returns a copy of result as it stands, so slot, character and earlierLine have to be set
  // before the call; values assigned afterwards would be lost.
  auto fail = [&result](CsvFault fault, std::size_t line, std::string_view found) {
    result.fault = fault;
    result.line = line;
    result.found = found;
    return result;
  };

  std::size_t pos = 0;
  std::size_t lineNumber = 0;
  std::size_t codes = 0;
  // A final newline leaves pos equal to the size and ends the loop, so it does not count as an
  // extra blank line. A last line without a newline is still read, as its end is taken to be the
  // end of the text.
  while (pos < text.size()) {
    std::size_t endOfLine = text.find('\n', pos);
    if (endOfLine == std::string_view::npos) endOfLine = text.size();
    std::string_view line = text.substr(pos, endOfLine - pos);
    pos = endOfLine + 1;
    ++lineNumber;
    // Accepts Windows line ends by dropping one carriage return. Nothing else is trimmed: a space
    // after a content makes it one character too long and gives WrongLength.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (lineNumber == 1) {
      if (line != "name,content") return fail(CsvFault::BadHeader, lineNumber, line);
      continue;
    }
    // Must come before Slots[codes] is read below, because codes is then one past the last slot.
    // Blank lines are accepted only from here on; one among the codes has no comma and gives
    // MissingComma.
    if (codes == QrNames::CodeCount) {
      if (line.empty()) continue;  // blank lines an editor left at the end
      return fail(CsvFault::ExtraLine, lineNumber, line);
    }
    result.slot = codes;

    // Splits at the first comma only. A second comma stays in the content, where the length or
    // character check rejects it.
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return fail(CsvFault::MissingComma, lineNumber, line);
    const std::string_view name = line.substr(0, comma);
    const std::string_view content = line.substr(comma + 1);
    if (name != Slots[codes].name) return fail(CsvFault::WrongName, lineNumber, name);
    // Counts bytes, not letters, and runs before the character check. An é saved as UTF-8 takes
    // two bytes, so replacing one letter with it is reported as WrongLength, not as BadCharacter.
    if (content.size() != QrNames::CodeLength) return fail(CsvFault::WrongLength, lineNumber, content);

    bool upper = false, lower = false, digit = false;
    for (char c : content) {
      upper = upper || IsUpper(c);
      lower = lower || IsLower(c);
      digit = digit || IsDigit(c);
      if (!IsUpper(c) && !IsLower(c) && !IsDigit(c)) {
        result.character = c;
        return fail(CsvFault::BadCharacter, lineNumber, content);
      }
    }
    if (!upper) return fail(CsvFault::NoUpperCase, lineNumber, content);
    if (!lower) return fail(CsvFault::NoLowerCase, lineNumber, content);
    if (!digit) return fail(CsvFault::NoDigit, lineNumber, content);
    // Compares with every content accepted so far, Lab and Home together. The queries below rely
    // on this: a content can be in only one of the two tables and names only one animal there.
    for (std::size_t earlier = 0; earlier < codes; ++earlier) {
      if (result.contents[earlier] == content) {
        result.earlierLine = earlier + 2;  // after the header, 1-based
        return fail(CsvFault::Duplicate, lineNumber, content);
      }
    }
    // Stored only after all checks have passed; codes then names the next slot due and, at the
    // same time, the count accepted.
    result.contents[codes++] = content;
  }
  if (lineNumber == 0) return fail(CsvFault::BadHeader, 1, {});
  if (codes < QrNames::CodeCount) {
    result.slot = codes;
    return fail(CsvFault::MissingCodes, lineNumber, {});
  }
  return result;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Makes an offending character visible in a message: printable ASCII is quoted as it is, and
// control or non-ASCII bytes are given in hexadecimal. A tab becomes "the byte 0x09".
std::string Shown(char c) {
  if (c >= 0x20 && c < 0x7f) return std::string("'") + c + "'";
  static constexpr char hex[] = "0123456789abcdef";
  // Where char is signed, a byte such as 0xC3 is negative and would index hex out of range; as
  // unsigned it splits into 12 and 3, giving "0xc3".
  const auto byte = static_cast<unsigned char>(c);
  return std::string("the byte 0x") + hex[byte >> 4] + hex[byte & 0xf];
}

// Builds the message for a failed read. Names and contents are copied into the string, so it stays
// valid after the parsed text is gone. Each case uses only the fields that ReadCodesCsv fills for
// that fault.
std::string Describe(const CsvResult& r) {
  const std::string at = "codes.csv line " + std::to_string(r.line) + ": ";
  const std::string code = r.slot < Slots.size() ? std::string(Slots[r.slot].name) : std::string();
  const std::string of = "the content of " + code;
  switch (r.fault) {
    case CsvFault::None: break;
    case CsvFault::BadHeader:
      return at + "the first line must be \"name,content\", found " + Quoted(r.found);
    case CsvFault::MissingComma:
      return at + "expected \"" + code + ",<content>\", found " + Quoted(r.found);
    case CsvFault::WrongName:
      return at + "expected the code " + code + ", found " + Quoted(r.found) +
             " (the codes must be listed in the catalogue's order)";
    case CsvFault::WrongLength:
      return at + of + " has " + std::to_string(r.found.size()) + " characters, it needs exactly " +
             std::to_string(QrNames::CodeLength);
    case CsvFault::BadCharacter:
      return at + of + " contains " + Shown(r.character) + "; only ASCII letters and digits are allowed";
    case CsvFault::NoUpperCase:
      return at + of + " has no upper-case letter; each content needs both cases and a digit";
    case CsvFault::NoLowerCase:
      return at + of + " has no lower-case letter; each content needs both cases and a digit";
    case CsvFault::NoDigit:
      return at + of + " has no digit; each content needs both cases and a digit";
    case CsvFault::Duplicate:
      return at + of + " repeats the content on line " + std::to_string(r.earlierLine) +
             "; every code must be different";
    case CsvFault::MissingCodes:
      return at + "the file ends after " + std::to_string(r.slot) + " codes, " +
             std::to_string(QrNames::CodeCount) + " are needed (next: " + code + ")";
    case CsvFault::ExtraLine:
      return at + "unexpected line after the " + std::to_string(QrNames::CodeCount) + " codes: " +
             Quoted(r.found);
  }
  return at + "unreadable";
}

// Joins contents and Slots by index, which is right only because the reader matched each name to
// its slot. Call it with a faultless result; after a fault the unread codes would have empty
// contents.
constexpr std::array<QrCode, QrNames::CodeCount> ToCodes(const CsvResult& r) {
  std::array<QrCode, QrNames::CodeCount> codes{};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    codes[i] = {Slots[i].name, r.contents[i], Slots[i].location, Slots[i].animal};
  }
  return codes;
}

/* DATA */

constexpr CsvResult Compiled = ReadCodesCsv(generated::QrCodesCsv);

// A malformed codes.csv stops the build here; the compiler names the fault
// and the line in the template arguments of CodesCsvCheck.
template <CsvFault Fault, std::size_t Line>
struct CodesCsvCheck {
  static_assert(Fault == CsvFault::None,
                "content/codes/codes.csv is malformed: the fault and its line number are the "
                "arguments of CodesCsvCheck<fault, line> above");
  // Exists to be named by the assertion below, which forces the instantiation.
  static constexpr bool ok = true;
};
static_assert(CodesCsvCheck<Compiled.fault, Compiled.line>::ok);

constexpr std::array<QrCode, QrNames::CodeCount> CompiledCodes = ToCodes(Compiled);

// Searches by the code's name, not its content. As consteval it runs only while compiling, so the
// fields cost no lookup at run time.
consteval std::string_view ContentOf(std::string_view name) {
  for (const QrCode& code : CompiledCodes) {
    if (code.name == name) return code.content;
  }
  throw "no such code";  // not a constant expression: a misspelt field fails to compile
}

// Collects one location's codes in three passes: the start code, then the 25 others in file order,
// then the end code. The end code, second in Slots, thus becomes the last of 27 entries. Writing
// past the entries array is not allowed in a constant expression, so a Size too small for a
// location fails to compile.
constexpr QrCodeToAnimalMap BuildTable(QrCodeLocation location) {
  std::array<QrCodeToAnimalMap::Entry, QrCodeToAnimalMap::Size> entries{};
  std::size_t next = 0;
  auto add = [&](const QrCode& code) { entries[next++] = {code.content, code.animal}; };
  for (const QrCode& code : CompiledCodes) {
    if (code.location == location && code.animal == Animal::BlueWhale) add(code);
  }
  for (const QrCode& code : CompiledCodes) {
    if (code.location == location && code.animal != Animal::BlueWhale &&
        code.animal != Animal::BlueWhaleWithMom) {
      add(code);
    }
  }
  for (const QrCode& code : CompiledCodes) {
    if (code.location == location && code.animal == Animal::BlueWhaleWithMom) add(code);
  }
  return QrCodeToAnimalMap(entries);
}

}  // namespace

/* FIELDS */

// Each field looks its own name up, so a field cannot pick up another's code.
#define KELVORN_QR_FIELD(field) constinit const std::string_view QrNames::field = ContentOf(#field);
// The macro turns the field's name into the string that ContentOf looks up, so the spelling must
// equal a Slots name exactly. constinit rules out start-up initialization, so static initializers
// in other source files can already read these fields.
KELVORN_QR_FIELD(LAB_START_GAME_QR_CODE)
KELVORN_QR_FIELD(LAB_END_GAME_QR_CODE)
KELVORN_QR_FIELD(LAB_SEAGULL_QR_CODE)
KELVORN_QR_FIELD(LAB_SEAL_QR_CODE)
KELVORN_QR_FIELD(LAB_SEA_URCHIN_QR_CODE)
KELVORN_QR_FIELD(LAB_PENGUIN_QR_CODE)
KELVORN_QR_FIELD(LAB_EMPEROR_ANGELFISH_QR_CODE)
KELVORN_QR_FIELD(LAB_KILLER_WHALE_QR_CODE)
KELVORN_QR_FIELD(LAB_GREAT_WHITE_SHARK_QR_CODE)
KELVORN_QR_FIELD(LAB_BUTTERFLY_FISH_QR_CODE)
KELVORN_QR_FIELD(LAB_OCTOPUS_QR_CODE)
KELVORN_QR_FIELD(LAB_MARLIN_QR_CODE)
KELVORN_QR_FIELD(LAB_WALRUS_QR_CODE)
KELVORN_QR_FIELD(LAB_YELLOW_BOXFISH_QR_CODE)
KELVORN_QR_FIELD(LAB_JELLYFISH_QR_CODE)
KELVORN_QR_FIELD(LAB_MANTA_QR_CODE)
KELVORN_QR_FIELD(LAB_BARRACUDA_QR_CODE)
KELVORN_QR_FIELD(LAB_CRAB_QR_CODE)
KELVORN_QR_FIELD(LAB_MOORISH_IDOL_QR_CODE)
KELVORN_QR_FIELD(LAB_DOLPHIN_QR_CODE)
KELVORN_QR_FIELD(LAB_PTEROIS_QR_CODE)
KELVORN_QR_FIELD(LAB_NURSE_SHARK_QR_CODE)
KELVORN_QR_FIELD(LAB_GREEN_SEA_TURTLE_QR_CODE)
KELVORN_QR_FIELD(LAB_CLOWNFISH_QR_CODE)
KELVORN_QR_FIELD(LAB_ANOPLOGASTER_QR_CODE)
KELVORN_QR_FIELD(LAB_YELLOWFIN_TUNA_QR_CODE)
KELVORN_QR_FIELD(LAB_SEAHORSE_QR_CODE)
KELVORN_QR_FIELD(HOME_START_GAME_QR_CODE)
KELVORN_QR_FIELD(HOME_END_GAME_QR_CODE)
KELVORN_QR_FIELD(HOME_SEAGULL_QR_CODE)
KELVORN_QR_FIELD(HOME_SEAL_QR_CODE)
KELVORN_QR_FIELD(HOME_SEA_URCHIN_QR_CODE)
KELVORN_QR_FIELD(HOME_PENGUIN_QR_CODE)
KELVORN_QR_FIELD(HOME_EMPEROR_ANGELFISH_QR_CODE)
KELVORN_QR_FIELD(HOME_KILLER_WHALE_QR_CODE)
KELVORN_QR_FIELD(HOME_GREAT_WHITE_SHARK_QR_CODE)
KELVORN_QR_FIELD(HOME_BUTTERFLY_FISH_QR_CODE)
KELVORN_QR_FIELD(HOME_OCTOPUS_QR_CODE)
KELVORN_QR_FIELD(HOME_MARLIN_QR_CODE)
KELVORN_QR_FIELD(HOME_WALRUS_QR_CODE)
KELVORN_QR_FIELD(HOME_YELLOW_BOXFISH_QR_CODE)
KELVORN_QR_FIELD(HOME_JELLYFISH_QR_CODE)
KELVORN_QR_FIELD(HOME_MANTA_QR_CODE)
KELVORN_QR_FIELD(HOME_BARRACUDA_QR_CODE)
KELVORN_QR_FIELD(HOME_CRAB_QR_CODE)
KELVORN_QR_FIELD(HOME_MOORISH_IDOL_QR_CODE)
KELVORN_QR_FIELD(HOME_DOLPHIN_QR_CODE)
KELVORN_QR_FIELD(HOME_PTEROIS_QR_CODE)
KELVORN_QR_FIELD(HOME_NURSE_SHARK_QR_CODE)
KELVORN_QR_FIELD(HOME_GREEN_SEA_TURTLE_QR_CODE)
KELVORN_QR_FIELD(HOME_CLOWNFISH_QR_CODE)
KELVORN_QR_FIELD(HOME_ANOPLOGASTER_QR_CODE)
KELVORN_QR_FIELD(HOME_YELLOWFIN_TUNA_QR_CODE)
KELVORN_QR_FIELD(HOME_SEAHORSE_QR_CODE)
#undef KELVORN_QR_FIELD

constinit const QrCodeToAnimalMap QrNames::LabQrCodeToAnimalMapper = BuildTable(QrCodeLocation::Labyrinth);
constinit const QrCodeToAnimalMap QrNames::HomeQrCodeToAnimalMapper = BuildTable(QrCodeLocation::Home);

// The array is a compile-time constant in Slots order, so the reference stays valid for the whole
// run.
const std::array<QrCode, QrNames::CodeCount>& QrNames::AllCodes() { return CompiledCodes; }

// Applies the same rules as the build check to a text given at run time, and throws
// std::invalid_argument with the described first fault. The compiled-in fields and tables are not
// changed by it.
std::array<QrCode, QrNames::CodeCount> QrNames::ParseCodesCsv(std::string_view csv) {
  const CsvResult result = ReadCodesCsv(csv);
  if (result.fault != CsvFault::None) throw std::invalid_argument(Describe(result));
  return ToCodes(result);
}

/* QUERIES */

bool QrCodeToAnimalMap::ContainsKey(std::string_view code) const { return Find(code).has_value(); }

// Compares the whole text byte by byte, with regard to case and without trimming, so a code
// followed by a space is not found. A linear scan is enough for a table this small, and unique
// contents make the entry order irrelevant to the answer.
std::optional<Animal> QrCodeToAnimalMap::Find(std::string_view code) const {
  for (const Entry& entry : _entries) {
    if (entry.code == code) return entry.animal;
  }
  return std::nullopt;
}

// No text and an unknown text both give None. Asking the Lab table first has no effect on the
// result, since no content is in both tables.
QrCodeLocation QrNames::GetQrCodeLocation(std::optional<std::string_view> qrCode) {
  if (!qrCode) return QrCodeLocation::None;
  if (LabQrCodeToAnimalMapper.ContainsKey(*qrCode)) return QrCodeLocation::Labyrinth;
  if (HomeQrCodeToAnimalMapper.ContainsKey(*qrCode)) return QrCodeLocation::Home;
  return QrCodeLocation::None;
}

bool QrNames::IsQrCodeValid(std::optional<std::string_view> qrCode) {
  return GetQrCodeLocation(qrCode) != QrCodeLocation::None;
}

// Compares with the contents, not the names: the text "LAB_START_GAME_QR_CODE" itself is no start
// code. Testing qrCode first keeps an absent value from being dereferenced.
bool QrNames::IsStartGameCode(std::optional<std::string_view> qrCode) {
  return qrCode && (*qrCode == LAB_START_GAME_QR_CODE || *qrCode == HOME_START_GAME_QR_CODE);
}

bool QrNames::IsEndGameCode(std::optional<std::string_view> qrCode) {
  return qrCode && (*qrCode == LAB_END_GAME_QR_CODE || *qrCode == HOME_END_GAME_QR_CODE);
}

// The start and end codes give animals too, BlueWhale and BlueWhaleWithMom, so a result other than
// None does not by itself mean an ordinary animal code; IsStartGameCode and IsEndGameCode tell
// them apart.
Animal QrNames::GetAnimal(std::optional<std::string_view> qrCode) {
  if (!qrCode) return Animal::None;
  if (auto animal = LabQrCodeToAnimalMapper.Find(*qrCode)) return *animal;
  if (auto animal = HomeQrCodeToAnimalMapper.Find(*qrCode)) return *animal;
  return Animal::None;
}

}  // namespace kelvorn
