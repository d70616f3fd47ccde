#pragma once
// What goes on the printed cards of one code set: for every code its text,
// what it stands for, the names to print in both languages and the picture.
//
// The codes come from a codes.csv file read at run time (the venue may be
// printing a new set), the names from the game's term table, the pictures
// from the build's asset folder.

#include <filesystem>
#include <string>
#include <vector>

#include "game/qr/QrNames.h"

namespace kelvorn::codes {

enum class CardKind { Start, Animal, End };
enum class CodeSet { Maze, Home };

struct Card {
  int number = 0;            // 1 .. 27 in walking order: start, the animals, end
  CardKind kind = CardKind::Animal;
  std::string name;          // "LAB_SEAL_QR_CODE"
  std::string content;       // the text the printed code holds
  Animal animal = Animal::None;
  std::string polishName;    // "Foka"
  std::string englishName;   // "Seal"
  std::filesystem::path picture;  // <assets>/Ryby/Seal.png
  std::string fileStem;      // "03-Seal": the card's PNG file name without ".png"
};

struct CardSetSource {
  std::filesystem::path codesCsv;  // content/codes/codes.csv
  std::filesystem::path assets;    // the build's asset folder
};

// The 27 cards of one set in walking order. Throws std::runtime_error naming
// the file and the fault: a missing or oversized codes file, a damaged line
// (its number), a missing term text or picture.
std::vector<Card> LoadCardSet(CodeSet set, const CardSetSource& source);

// True when the file's codes are the ones this build of the game knows.
bool MatchesBuiltInCodes(const std::filesystem::path& codesCsv);

// The defaults: the codes file of the source tree and the build's assets.
CardSetSource DefaultCardSetSource();

const char* SetLabel(CodeSet set);  // "maze", "home"

}  // namespace kelvorn::codes
