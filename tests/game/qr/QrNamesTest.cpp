/*
 * Checks the list of printed QR codes, the lookups from a scanned text to a set and an animal, and
 * the parser that reads the list from CSV. QrNames::AllCodes is the common reference: the data
 * tests check its order and contents, and the later tests take their inputs and expected values
 * from it. The classification tests pass exact and nearly exact texts to the lookups in several
 * string forms. The CSV tests build a well-formed file from the same codes, apply one edit per
 * case and look for the faulty row and the reason in the exception text.
 */
#include "game/qr/QrNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kelvorn {
namespace {

using ::testing::HasSubstr;

// These three compare plain ranges, so the answer does not depend on the locale as std::isupper's
// does, and a byte above 0x7F, which is negative where char is signed, simply matches nothing.
bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// "GreatWhiteShark" -> "GREAT_WHITE_SHARK": the animal's name term.
std::string UpperSnake(const std::string& identifier) {
  std::string out;
  for (char c : identifier) {
    // An underscore goes before each capital except one at the very start, so "Seal" gives "SEAL"
    // without a leading underscore. Two capitals in a row would be parted as well: "AB" gives
    // "A_B".
    if (IsAsciiUpper(c) && !out.empty()) out += '_';
    out += static_cast<char>(IsAsciiLower(c) ? c - 'a' + 'A' : c);
  }
  return out;
}

/* THE DEPLOYED CODES */

TEST(QrCodeData, EveryContentIsSixteenAsciiLettersAndDigitsWithBothCasesAndADigit) {
  for (const QrCode& code : QrNames::AllCodes()) {
    SCOPED_TRACE(std::string(code.name) + " = \"" + std::string(code.content) + "\"");
    EXPECT_EQ(code.content.size(), 16u);
    EXPECT_TRUE(std::all_of(code.content.begin(), code.content.end(),
                            [](char c) { return IsAsciiUpper(c) || IsAsciiLower(c) || IsAsciiDigit(c); }));
    // The three checks below need at least one character of each kind. FirstLetter and FlipCase
    // further down rely on a deployed content having a letter to flip.
    EXPECT_TRUE(std::any_of(code.content.begin(), code.content.end(), IsAsciiUpper));
    EXPECT_TRUE(std::any_of(code.content.begin(), code.content.end(), IsAsciiLower));
    EXPECT_TRUE(std::any_of(code.content.begin(), code.content.end(), IsAsciiDigit));
  }
}

TEST(QrCodeData, AllFiftyFourContentsAreDistinct) {
  std::set<std::string_view> contents;
  // A set drops duplicates, so 54 entries left from 54 codes means that no content occurs twice,
  // not even once in each set.
  for (const QrCode& code : QrNames::AllCodes()) contents.insert(code.content);
  EXPECT_EQ(QrNames::AllCodes().size(), 54u);
  EXPECT_EQ(contents.size(), 54u);
}

// The names are checked against the Animal identifiers, an independent source,
// so a slot that pairs a name with the wrong animal shows up here.
TEST(QrCodeData, NamesFollowTheSetAndTheAnimalInCatalogueOrder) {
  const auto& codes = QrNames::AllCodes();
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const QrCode& code = codes[i];
    SCOPED_TRACE(code.name);
    const bool maze = i < 27;
    // The two sets have the same layout of 27 slots, the maze first. Slot 30, for example, is home
    // because 30 >= 27, and 30 % 27 = 3 makes it the seal: HOME_SEAL_QR_CODE.
    const std::size_t inSet = i % 27;
    const std::string prefix = maze ? "LAB_" : "HOME_";
    EXPECT_EQ(code.location, maze ? QrCodeLocation::Labyrinth : QrCodeLocation::Home);
    if (inSet == 0) {
      EXPECT_EQ(code.name, prefix + "START_GAME_QR_CODE");
      EXPECT_EQ(code.animal, Animal::BlueWhale);
    } else if (inSet == 1) {
      EXPECT_EQ(code.name, prefix + "END_GAME_QR_CODE");
      EXPECT_EQ(code.animal, Animal::BlueWhaleWithMom);
    } else {
      // Seagull (2) through Seahorse (26), in value order
      EXPECT_EQ(code.animal, static_cast<Animal>(inSet));
      // The name is built from the enum's text and not copied from the list, so a wrong name and a
      // wrong animal cannot cover for each other.
      EXPECT_EQ(code.name, prefix + UpperSnake(ToString(code.animal)) + "_QR_CODE");
    }
  }
}

// Pins every public field name to its place in the file.
TEST(QrCodeData, EachFieldHoldsTheCodeOfItsName) {
  // Listed in the order of the codes file, since row i is compared with code i. Each row pairs a
  // field's address with its name in text, so two fields that were given each other's slot show
  // up. A new code needs a row here at the same position.
  const std::vector<std::pair<const std::string_view*, std::string_view>> fields = {
      {&QrNames::LAB_START_GAME_QR_CODE, "LAB_START_GAME_QR_CODE"},
      {&QrNames::LAB_END_GAME_QR_CODE, "LAB_END_GAME_QR_CODE"},
      {&QrNames::LAB_SEAGULL_QR_CODE, "LAB_SEAGULL_QR_CODE"},
      {&QrNames::LAB_SEAL_QR_CODE, "LAB_SEAL_QR_CODE"},
      {&QrNames::LAB_SEA_URCHIN_QR_CODE, "LAB_SEA_URCHIN_QR_CODE"},
      {&QrNames::LAB_PENGUIN_QR_CODE, "LAB_PENGUIN_QR_CODE"},
      {&QrNames::LAB_EMPEROR_ANGELFISH_QR_CODE, "LAB_EMPEROR_ANGELFISH_QR_CODE"},
      {&QrNames::LAB_KILLER_WHALE_QR_CODE, "LAB_KILLER_WHALE_QR_CODE"},
      {&QrNames::LAB_GREAT_WHITE_SHARK_QR_CODE, "LAB_GREAT_WHITE_SHARK_QR_CODE"},
      {&QrNames::LAB_BUTTERFLY_FISH_QR_CODE, "LAB_BUTTERFLY_FISH_QR_CODE"},
      {&QrNames::LAB_OCTOPUS_QR_CODE, "LAB_OCTOPUS_QR_CODE"},
      {&QrNames::LAB_MARLIN_QR_CODE, "LAB_MARLIN_QR_CODE"},
      {&QrNames::LAB_WALRUS_QR_CODE, "LAB_WALRUS_QR_CODE"},
      {&QrNames::LAB_YELLOW_BOXFISH_QR_CODE, "LAB_YELLOW_BOXFISH_QR_CODE"},
      {&QrNames::LAB_JELLYFISH_QR_CODE, "LAB_JELLYFISH_QR_CODE"},
      {&QrNames::LAB_MANTA_QR_CODE, "LAB_MANTA_QR_CODE"},
      {&QrNames::LAB_BARRACUDA_QR_CODE, "LAB_BARRACUDA_QR_CODE"},
      {&QrNames::LAB_CRAB_QR_CODE, "LAB_CRAB_QR_CODE"},
      {&QrNames::LAB_MOORISH_IDOL_QR_CODE, "LAB_MOORISH_IDOL_QR_CODE"},
      {&QrNames::LAB_DOLPHIN_QR_CODE, "LAB_DOLPHIN_QR_CODE"},
      {&QrNames::LAB_PTEROIS_QR_CODE, "LAB_PTEROIS_QR_CODE"},
      {&QrNames::LAB_NURSE_SHARK_QR_CODE, "LAB_NURSE_SHARK_QR_CODE"},
      {&QrNames::LAB_GREEN_SEA_TURTLE_QR_CODE, "LAB_GREEN_SEA_TURTLE_QR_CODE"},
      {&QrNames::LAB_CLOWNFISH_QR_CODE, "LAB_CLOWNFISH_QR_CODE"},
      {&QrNames::LAB_ANOPLOGASTER_QR_CODE, "LAB_ANOPLOGASTER_QR_CODE"},
      {&QrNames::LAB_YELLOWFIN_TUNA_QR_CODE, "LAB_YELLOWFIN_TUNA_QR_CODE"},
      {&QrNames::LAB_SEAHORSE_QR_CODE, "LAB_SEAHORSE_QR_CODE"},
      {&QrNames::HOME_START_GAME_QR_CODE, "HOME_START_GAME_QR_CODE"},
      {&QrNames::HOME_END_GAME_QR_CODE, "HOME_END_GAME_QR_CODE"},
      {&QrNames::HOME_SEAGULL_QR_CODE, "HOME_SEAGULL_QR_CODE"},
      {&QrNames::HOME_SEAL_QR_CODE, "HOME_SEAL_QR_CODE"},
      {&QrNames::HOME_SEA_URCHIN_QR_CODE, "HOME_SEA_URCHIN_QR_CODE"},
      {&QrNames::HOME_PENGUIN_QR_CODE, "HOME_PENGUIN_QR_CODE"},
      {&QrNames::HOME_EMPEROR_ANGELFISH_QR_CODE, "HOME_EMPEROR_ANGELFISH_QR_CODE"},
      {&QrNames::HOME_KILLER_WHALE_QR_CODE, "HOME_KILLER_WHALE_QR_CODE"},
      {&QrNames::HOME_GREAT_WHITE_SHARK_QR_CODE, "HOME_GREAT_WHITE_SHARK_QR_CODE"},
      {&QrNames::HOME_BUTTERFLY_FISH_QR_CODE, "HOME_BUTTERFLY_FISH_QR_CODE"},
      {&QrNames::HOME_OCTOPUS_QR_CODE, "HOME_OCTOPUS_QR_CODE"},
      {&QrNames::HOME_MARLIN_QR_CODE, "HOME_MARLIN_QR_CODE"},
      {&QrNames::HOME_WALRUS_QR_CODE, "HOME_WALRUS_QR_CODE"},
      {&QrNames::HOME_YELLOW_BOXFISH_QR_CODE, "HOME_YELLOW_BOXFISH_QR_CODE"},
      {&QrNames::HOME_JELLYFISH_QR_CODE, "HOME_JELLYFISH_QR_CODE"},
      {&QrNames::HOME_MANTA_QR_CODE, "HOME_MANTA_QR_CODE"},
      {&QrNames::HOME_BARRACUDA_QR_CODE, "HOME_BARRACUDA_QR_CODE"},
      {&QrNames::HOME_CRAB_QR_CODE, "HOME_CRAB_QR_CODE"},
      {&QrNames::HOME_MOORISH_IDOL_QR_CODE, "HOME_MOORISH_IDOL_QR_CODE"},
      {&QrNames::HOME_DOLPHIN_QR_CODE, "HOME_DOLPHIN_QR_CODE"},
      {&QrNames::HOME_PTEROIS_QR_CODE, "HOME_PTEROIS_QR_CODE"},
      {&QrNames::HOME_NURSE_SHARK_QR_CODE, "HOME_NURSE_SHARK_QR_CODE"},
      {&QrNames::HOME_GREEN_SEA_TURTLE_QR_CODE, "HOME_GREEN_SEA_TURTLE_QR_CODE"},
      {&QrNames::HOME_CLOWNFISH_QR_CODE, "HOME_CLOWNFISH_QR_CODE"},
      {&QrNames::HOME_ANOPLOGASTER_QR_CODE, "HOME_ANOPLOGASTER_QR_CODE"},
      {&QrNames::HOME_YELLOWFIN_TUNA_QR_CODE, "HOME_YELLOWFIN_TUNA_QR_CODE"},
      {&QrNames::HOME_SEAHORSE_QR_CODE, "HOME_SEAHORSE_QR_CODE"},
  };
  const auto& codes = QrNames::AllCodes();
  // Stops the test if the counts differ, because the loop uses one index for both lists.
  ASSERT_EQ(fields.size(), codes.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(fields[i].second);
    EXPECT_EQ(codes[i].name, fields[i].second);
    EXPECT_EQ(*fields[i].first, codes[i].content);
  }
}

// The build compiles a copy of the file; this shows the copy is not stale.
TEST(QrCodeData, CompiledCodesEqualTheCommittedFile) {
  // Three levels up from this source file's folder and then into content. The path starts from
  // __FILE__, so if the build passes relative source paths, the test has to run from the folder
  // they are relative to.
  const auto path = std::filesystem::path(__FILE__).parent_path() / "../../../content/codes/codes.csv";
  // Binary mode hands the parser the bytes as they are on disk, with no translation of line ends
  // on any platform.
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << "cannot read " << path;
  std::stringstream text;
  text << file.rdbuf();
  const std::string csv = text.str();
  const auto parsed = QrNames::ParseCodesCsv(csv);
  const auto& compiled = QrNames::AllCodes();
  // One index serves both, since the parser returns a fixed array of CodeCount codes and throws
  // when the file does not fill it.
  for (std::size_t i = 0; i < compiled.size(); ++i) {
    EXPECT_EQ(parsed[i].name, compiled[i].name);
    EXPECT_EQ(parsed[i].content, compiled[i].content);
  }
}

/* THE TABLES */

TEST(QrCodeTables, EachHoldsStartTheTwentyFiveAnimalsAndEndInInsertionOrder) {
  struct Set {
    const char* label;
    const QrCodeToAnimalMap& table;
    std::string_view start, end;
  };
  for (const Set& set : {Set{"maze", QrNames::LabQrCodeToAnimalMapper, QrNames::LAB_START_GAME_QR_CODE,
                             QrNames::LAB_END_GAME_QR_CODE},
                         Set{"home", QrNames::HomeQrCodeToAnimalMapper, QrNames::HOME_START_GAME_QR_CODE,
                             QrNames::HOME_END_GAME_QR_CODE}}) {
    SCOPED_TRACE(set.label);
    ASSERT_EQ(set.table.size(), 27u);
    std::vector<QrCodeToAnimalMap::Entry> entries(set.table.begin(), set.table.end());
    EXPECT_EQ(entries.front().code, set.start);
    EXPECT_EQ(entries.front().animal, Animal::BlueWhale);
    // The tables order the codes differently from the file: there the end code is second, here it
    // is last. The animals therefore begin at entry 1 with value 2 and finish at entry 25 with
    // value 26, Seahorse, which leaves entry 26 for the end code.
    for (int i = 1; i <= 25; ++i) {
      EXPECT_EQ(entries[static_cast<std::size_t>(i)].animal, static_cast<Animal>(i + 1));  // Seagull = 2 ...
    }
    EXPECT_EQ(entries.back().code, set.end);
    EXPECT_EQ(entries.back().animal, Animal::BlueWhaleWithMom);
  }
}

TEST(QrCodeTables, EveryContentIsFoundInExactlyOneTableTheOneOfItsSet) {
  std::size_t inLab = 0, inHome = 0;
  for (const QrCode& code : QrNames::AllCodes()) {
    SCOPED_TRACE(code.name);
    const bool lab = QrNames::LabQrCodeToAnimalMapper.ContainsKey(code.content);
    const bool home = QrNames::HomeQrCodeToAnimalMapper.ContainsKey(code.content);
    // The two flags must differ, which rules out a content found in both tables as well as one
    // found in neither.
    EXPECT_NE(lab, home);
    EXPECT_EQ(lab, code.location == QrCodeLocation::Labyrinth);
    // A bool adds as 0 or 1, so these count the hits per table.
    inLab += lab;
    inHome += home;
  }
  EXPECT_EQ(inLab, 27u);
  EXPECT_EQ(inHome, 27u);
}

/* CLASSIFICATION */

TEST(QrCodeClassification, EveryPrintedCodeGivesItsSetAndAnimal) {
  for (const QrCode& code : QrNames::AllCodes()) {
    SCOPED_TRACE(code.name);
    EXPECT_EQ(QrNames::GetQrCodeLocation(code.content), code.location);
    EXPECT_EQ(QrNames::GetAnimal(code.content), code.animal);
    EXPECT_TRUE(QrNames::IsQrCodeValid(code.content));
    // The start and end checks are tied to the animal: true for both sets' BlueWhale and
    // BlueWhaleWithMom codes respectively, and false for the 50 others.
    EXPECT_EQ(QrNames::IsStartGameCode(code.content), code.animal == Animal::BlueWhale);
    EXPECT_EQ(QrNames::IsEndGameCode(code.content), code.animal == Animal::BlueWhaleWithMom);
  }
}

// Works on its own copy and returns it. The character at the given index must be an ASCII letter:
// anything that is not upper case is shifted as if it were lower case, which would turn a digit
// into a control character.
std::string FlipCase(std::string text, std::size_t at) {
  char& c = text[at];
  c = static_cast<char>(IsAsciiUpper(c) ? c - 'A' + 'a' : c - 'a' + 'A');
  return text;
}

// Gives the index of the first ASCII letter, or the length of the text if it has none, which would
// not be a valid index for FlipCase.
std::size_t FirstLetter(std::string_view text) {
  return static_cast<std::size_t>(
      std::find_if(text.begin(), text.end(), [](char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }) -
      text.begin());
}

TEST(QrCodeClassification, DecodedTexts) {
  const std::string labSeal(QrNames::LAB_SEAL_QR_CODE);
  const std::string homeSeal(QrNames::HOME_SEAL_QR_CODE);
  const std::string garbage = "Zq7Zq7Zq7Zq7Zq7Z";
  // Makes sure that the invented text is not a deployed code, as its case below expects no match.
  // If new codes ever include it, this stops the test with a clear cause.
  for (const QrCode& code : QrNames::AllCodes()) ASSERT_NE(code.content, garbage);

  struct Case {
    const char* what;
    std::optional<std::string> text;
    QrCodeLocation location;
    Animal animal;
    bool start, end;
  };
  using L = QrCodeLocation;
  // The near misses keep a real code inside them, so a lookup that trimmed blanks, ignored case,
  // or compared just a prefix would accept some of them and fail here.
  const std::vector<Case> cases = {
      {"maze start code", std::string(QrNames::LAB_START_GAME_QR_CODE), L::Labyrinth, Animal::BlueWhale, true, false},
      {"home start code", std::string(QrNames::HOME_START_GAME_QR_CODE), L::Home, Animal::BlueWhale, true, false},
      {"maze end code", std::string(QrNames::LAB_END_GAME_QR_CODE), L::Labyrinth, Animal::BlueWhaleWithMom, false, true},
      {"home end code", std::string(QrNames::HOME_END_GAME_QR_CODE), L::Home, Animal::BlueWhaleWithMom, false, true},
      // the same animal from both sets: same Animal, different locations
      {"maze seal", labSeal, L::Labyrinth, Animal::Seal, false, false},
      {"home seal", homeSeal, L::Home, Animal::Seal, false, false},
      // the ends of the animal range
      {"home seagull", std::string(QrNames::HOME_SEAGULL_QR_CODE), L::Home, Animal::Seagull, false, false},
      {"maze seahorse", std::string(QrNames::LAB_SEAHORSE_QR_CODE), L::Labyrinth, Animal::Seahorse, false, false},
      // near misses of a real code are not codes: comparison is exact
      {"one letter in the other case", FlipCase(labSeal, FirstLetter(labSeal)), L::None, Animal::None, false, false},
      {"start code, one letter in the other case",
       FlipCase(std::string(QrNames::LAB_START_GAME_QR_CODE), FirstLetter(QrNames::LAB_START_GAME_QR_CODE)),
       L::None, Animal::None, false, false},
      {"trailing space", labSeal + " ", L::None, Animal::None, false, false},
      {"leading space", " " + homeSeal, L::None, Animal::None, false, false},
      {"trailing line break", labSeal + "\n", L::None, Animal::None, false, false},
      {"trailing CR LF", std::string(QrNames::HOME_END_GAME_QR_CODE) + "\r\n", L::None, Animal::None, false, false},
      {"trailing NUL byte", labSeal + std::string(1, '\0'), L::None, Animal::None, false, false},
      {"first 15 characters", labSeal.substr(0, 15), L::None, Animal::None, false, false},
      {"two codes in a row", labSeal + homeSeal, L::None, Animal::None, false, false},
      {"empty text", std::string(), L::None, Animal::None, false, false},
      {"missing text", std::nullopt, L::None, Animal::None, false, false},
      {"16 characters of garbage", garbage, L::None, Animal::None, false, false},
      {"a web address", std::string("https://example.org/kelvorn"), L::None, Animal::None, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only a view of the text in c, so nothing is copied; a case without text becomes nullopt and
    // not an empty view, which keeps the two apart.
    const std::optional<std::string_view> text = c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
    EXPECT_EQ(QrNames::GetQrCodeLocation(text), c.location);
    EXPECT_EQ(QrNames::GetAnimal(text), c.animal);
    // A text is valid exactly when it belongs to one of the sets, so the location decides the
    // expected value.
    EXPECT_EQ(QrNames::IsQrCodeValid(text), c.location != L::None);
    EXPECT_EQ(QrNames::IsStartGameCode(text), c.start);
    EXPECT_EQ(QrNames::IsEndGameCode(text), c.end);
    // the same answer whatever form the caller holds the text in
    EXPECT_EQ(QrNames::GetQrCodeLocation(c.text), c.location);
    EXPECT_EQ(QrNames::GetAnimal(c.text), c.animal);
    // A C string ends at its first NUL. The case with a trailing NUL would reach the lookup as the
    // plain maze seal code and be accepted, so it is left out of this form.
    if (c.text && c.text->find('\0') == std::string::npos) {
      EXPECT_EQ(QrNames::GetQrCodeLocation(c.text->c_str()), c.location);
      EXPECT_EQ(QrNames::GetAnimal(*c.text), c.animal);
    }
  }
}

TEST(QrCodeClassification, NullCStringAndNulloptAreNoCode) {
  // A null pointer needs its own handling before any lookup, because building a std::string_view
  // from a null const char* is undefined.
  const char* none = nullptr;
  EXPECT_EQ(QrNames::GetQrCodeLocation(none), QrCodeLocation::None);
  EXPECT_EQ(QrNames::GetAnimal(none), Animal::None);
  EXPECT_FALSE(QrNames::IsQrCodeValid(none));
  EXPECT_FALSE(QrNames::IsStartGameCode(none));
  EXPECT_FALSE(QrNames::IsEndGameCode(none));
  EXPECT_EQ(QrNames::GetQrCodeLocation(std::nullopt), QrCodeLocation::None);
  EXPECT_EQ(QrNames::GetAnimal(std::nullopt), Animal::None);
  EXPECT_FALSE(QrNames::IsStartGameCode(std::nullopt));
  EXPECT_FALSE(QrNames::IsEndGameCode(std::nullopt));
}

TEST(QrCodeLocationText, IsTheIdentifier) {
  EXPECT_EQ(ToString(QrCodeLocation::None), "None");
  EXPECT_EQ(ToString(QrCodeLocation::Home), "Home");
  EXPECT_EQ(ToString(QrCodeLocation::Labyrinth), "Labyrinth");
  // A value outside the enum must give its number as text. The numeric values of Home and
  // Labyrinth are pinned as well, so reordering the enum fails here.
  EXPECT_EQ(ToString(static_cast<QrCodeLocation>(7)), "7");
  EXPECT_EQ(static_cast<std::int32_t>(QrCodeLocation::Home), 1);
  EXPECT_EQ(static_cast<std::int32_t>(QrCodeLocation::Labyrinth), 2);
}

/* THE CODES FILE */

// A well-formed file, one line per element, built from the deployed codes so
// that each bad case below differs from it by one edit.
std::vector<std::string> GoodLines() {
  // The header is element 0, so code i sits at element i + 1, which is line i + 2 of the file.
  // With 54 codes the result has 55 lines.
  std::vector<std::string> lines = {"name,content"};
  for (const QrCode& code : QrNames::AllCodes()) {
    lines.push_back(std::string(code.name) + "," + std::string(code.content));
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines, const std::string& eol = "\n") {
  std::string text;
  // The line end follows the last line too, so the text ends with a break unless the caller takes
  // it off.
  for (const std::string& line : lines) text += line + eol;
  return text;
}

// Line numbers of the good file: 1 is the header, 2 LAB_START_GAME, 5 LAB_SEAL,
// 32 HOME_SEAL, 55 HOME_SEAHORSE.
std::string& ContentOn(std::vector<std::string>& lines, std::size_t lineNumber) {
  // Counts from 1, as the error messages do, so 0 is not allowed. The reference is to the whole
  // row, with name and comma, and it does not survive an insert or erase in the vector.
  return lines[lineNumber - 1];
}
void SetContent(std::vector<std::string>& lines, std::size_t lineNumber, const std::string& content) {
  std::string& line = ContentOn(lines, lineNumber);
  line = line.substr(0, line.find(',') + 1) + content;
}

TEST(QrCodesCsv, ReadsWellFormedFilesWhateverTheLineEnds) {
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<std::string> good = GoodLines();
  std::string noFinalBreak = Join(good);
  // Removes a single character, which is the whole line break because Join used "\n" here.
  noFinalBreak.pop_back();
  const std::vector<Case> cases = {
      {"LF", Join(good)},
      {"CR LF", Join(good, "\r\n")},
      {"no line break after the last code", noFinalBreak},
      {"blank lines at the end", Join(good) + "\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<QrCode, QrNames::CodeCount> codes{};
    ASSERT_NO_THROW(codes = QrNames::ParseCodesCsv(c.text));
    for (std::size_t i = 0; i < codes.size(); ++i) {
      EXPECT_EQ(codes[i].name, QrNames::AllCodes()[i].name);
      EXPECT_EQ(codes[i].content, QrNames::AllCodes()[i].content);
      // The file holds just name and content, so the location and animal compared here have to be
      // supplied by the parser from the position of the row.
      EXPECT_EQ(codes[i].location, QrNames::AllCodes()[i].location);
      EXPECT_EQ(codes[i].animal, QrNames::AllCodes()[i].animal);
    }
  }
}

TEST(QrCodesCsv, RejectsMalformedFilesNamingTheLineAndTheFault) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&)> edit;
    std::vector<std::string> message;  // parts the error must contain
  };
  const std::string labSeal(QrNames::LAB_SEAL_QR_CODE);
  // The contents with a bad character are still 16 bytes long, so the length rule cannot reject
  // them first. The non-ASCII one is 3 + 2 + 11 bytes, its letter taking two in UTF-8, and the
  // message names the first of these. Its literal is split because a hex escape would swallow the
  // following b1 as more hex digits.
  const std::vector<Case> cases = {
      {"header in other words", [](auto& l) { l[0] = "Name,Content"; },
       {"line 1:", "\"name,content\"", "found \"Name,Content\""}},
      {"header behind a byte-order mark", [](auto& l) { l[0] = "\xEF\xBB\xBFname,content"; }, {"line 1:"}},
      {"no header", [](auto& l) { l.erase(l.begin()); }, {"line 1:", "\"name,content\""}},
      {"two rows swapped", [](auto& l) { std::swap(l[3], l[4]); },
       {"line 4:", "expected the code LAB_SEAGULL_QR_CODE", "found \"LAB_SEAL_QR_CODE\""}},
      {"a name misspelt", [](auto& l) { l[4] = "LAB_SEEL_QR_CODE," + std::string(QrNames::LAB_SEAL_QR_CODE); },
       {"line 5:", "expected the code LAB_SEAL_QR_CODE", "found \"LAB_SEEL_QR_CODE\""}},
      {"a name in lower case", [](auto& l) { l[1] = "lab_start_game_qr_code,Ab1Ab1Ab1Ab1Ab1A"; },
       {"line 2:", "expected the code LAB_START_GAME_QR_CODE"}},
      {"no comma", [](auto& l) { l[4] = "LAB_SEAL_QR_CODE"; }, {"line 5:", "LAB_SEAL_QR_CODE,<content>"}},
      {"a blank line between codes", [](auto& l) { l.insert(l.begin() + 10, ""); }, {"line 11:", "found \"\""}},
      {"a content one character short", [&](auto& l) { SetContent(l, 5, labSeal.substr(0, 15)); },
       {"line 5:", "LAB_SEAL_QR_CODE", "has 15 characters", "exactly 16"}},
      {"a content one character long", [&](auto& l) { SetContent(l, 55, "Ab1Ab1Ab1Ab1Ab1Ab"); },
       {"line 55:", "HOME_SEAHORSE_QR_CODE", "has 17 characters"}},
      {"an empty content", [&](auto& l) { SetContent(l, 2, ""); }, {"line 2:", "has 0 characters"}},
      {"a trailing space", [&](auto& l) { SetContent(l, 5, labSeal.substr(0, 15) + " "); },
       {"line 5:", "contains ' '", "only ASCII letters and digits"}},
      {"a hyphen", [&](auto& l) { SetContent(l, 5, "Ab1-Ab1Ab1Ab1Ab1"); }, {"line 5:", "contains '-'"}},
      {"a comma", [&](auto& l) { SetContent(l, 5, "Ab1,Ab1Ab1Ab1Ab1"); }, {"line 5:", "contains ','"}},
      {"a non-ASCII letter", [&](auto& l) { SetContent(l, 5, "Ab1\xC3\xA9" "b1Ab1Ab1Ab1"); },
       {"line 5:", "contains the byte 0xc3"}},
      {"no lower-case letter", [&](auto& l) { SetContent(l, 6, "AB1AB1AB1AB1AB1A"); },
       {"line 6:", "LAB_SEA_URCHIN_QR_CODE", "has no lower-case letter"}},
      {"no upper-case letter", [&](auto& l) { SetContent(l, 6, "ab1ab1ab1ab1ab1a"); },
       {"line 6:", "has no upper-case letter"}},
      {"no digit", [&](auto& l) { SetContent(l, 6, "AbcAbcAbcAbcAbcA"); }, {"line 6:", "has no digit"}},
      {"the home seal repeats the maze seal", [&](auto& l) { SetContent(l, 32, labSeal); },
       {"line 32:", "HOME_SEAL_QR_CODE", "repeats the content on line 5"}},
      {"the last code missing", [](auto& l) { l.pop_back(); },
       {"ends after 53 codes", "54 are needed", "HOME_SEAHORSE_QR_CODE"}},
      {"only the header", [](auto& l) { l.resize(1); }, {"ends after 0 codes", "LAB_START_GAME_QR_CODE"}},
      {"a line after the last code", [](auto& l) { l.push_back("EXTRA_QR_CODE,Ab1Ab1Ab1Ab1Ab1A"); },
       {"line 56:", "unexpected line", "EXTRA_QR_CODE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so that an edit does not carry over to the next one.
    std::vector<std::string> lines = GoodLines();
    c.edit(lines);
    const std::string text = Join(lines);
    try {
      // Reaching the next line means that the file was accepted, which is a failure. An exception
      // of another type is not caught below and fails the test as well.
      QrNames::ParseCodesCsv(text);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_THAT(error.what(), HasSubstr("codes.csv"));
      // Checks parts of the message and not the full wording, so the phrasing around them can
      // change while the line, the code's name and the fault stay required.
      for (const std::string& part : c.message) EXPECT_THAT(error.what(), HasSubstr(part));
    }
  }
  // An empty text does not even have a header, and it must be refused with the same exception
  // type, not read as a file with no codes.
  EXPECT_THROW(QrNames::ParseCodesCsv(""), std::invalid_argument);
}

}  // namespace
}  // namespace kelvorn
