/*
 * Builds the ordered list of cards for one set from the codes file, the animals' names and the
 * picture folder. The file is read whole under a size limit and parsed into views of that text, so
 * the text has to stay alive as long as the parsed codes are used. LoadCardSet picks the codes of
 * one location, puts them in order and completes each card, while MatchesBuiltInCodes compares the
 * same file with the compiled-in table. Faults in the file or a missing picture are thrown as
 * std::runtime_error with the path in front.
 */
#include "apps/codes/cards/CardSet.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "apps/codes/cards/CardTerms.h"
#include "engine/resources/Resources.h"
#include "game/animals/AnimalTerm.h"
#include "game/animals/ResourcesDirectories.h"

#ifndef KELVORN_CODES_CSV
#define KELVORN_CODES_CSV "content/codes/codes.csv"
#endif

namespace kelvorn::codes {
namespace {

// A codes file is 55 short lines; anything far larger is not one.
constexpr std::uintmax_t kMaxCodesFileBytes = 64 * 1024;

std::string ReadCodesFile(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The size comes first, so an oversized file is refused before any of it is loaded.
  if (ec) throw std::runtime_error(path.string() + ": cannot read the codes file (" + ec.message() + ")");
  if (size > kMaxCodesFileBytes)
    throw std::runtime_error(path.string() + ": " + std::to_string(size) + " bytes is too large for a codes file (at most " +
                             std::to_string(kMaxCodesFileBytes) + ")");
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The open is not tested on its own: a stream that failed to open has its fail bit set without
  // end-of-file and is caught here.
  if (!in.good() && !in.eof()) throw std::runtime_error(path.string() + ": cannot read the codes file");
  return text;
}

std::array<QrCode, QrNames::CodeCount> ParseCodes(const std::filesystem::path& path, const std::string& text) {
  try {
    // The parser throws std::invalid_argument, which a handler for std::runtime_error would miss;
    // the catch below converts it so that MakeCards can report it.
    return QrNames::ParseCodesCsv(text);
  } catch (const std::invalid_argument& e) {
    // "codes.csv line 7: ..." becomes "<path> line 7: ...": the operator may
    // have handed in a file of another name.
    std::string message = e.what();
    constexpr std::string_view generic = "codes.csv ";
    if (message.starts_with(generic)) message.erase(0, generic.size());
    throw std::runtime_error(path.string() + " " + message);
  }
}

}  // namespace

const char* SetLabel(CodeSet set) { return set == CodeSet::Maze ? "maze" : "home"; }

CardSetSource DefaultCardSetSource() {
  return {KELVORN_CODES_CSV, engine::Resources::DefaultAssetRoot()};
}

bool MatchesBuiltInCodes(const std::filesystem::path& codesCsv) {
  const std::string text = ReadCodesFile(codesCsv);  // the parsed codes point into it
  const auto codes = ParseCodes(codesCsv, text);
  const auto& built = QrNames::AllCodes();
  // Codes are compared by position and by content alone: two swapped rows count as a difference, a
  // changed name does not.
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i].content != built[i].content) return false;
  return true;
}

std::vector<Card> LoadCardSet(CodeSet set, const CardSetSource& source) {
  const std::string text = ReadCodesFile(source.codesCsv);
  const auto codes = ParseCodes(source.codesCsv, text);
  const QrCodeLocation location = set == CodeSet::Maze ? QrCodeLocation::Labyrinth : QrCodeLocation::Home;

  // Walking order: the start code, the animals in enumeration order, the end code.
  std::vector<const QrCode*> ordered;
  // BlueWhale marks the start code and BlueWhaleWithMom the end code. Three passes put them first
  // and last wherever they stand in the file, and the others keep their order from it.
  for (const auto& c : codes)
    if (c.location == location && c.animal == Animal::BlueWhale) ordered.push_back(&c);
  for (const auto& c : codes)
    if (c.location == location && c.animal != Animal::BlueWhale && c.animal != Animal::BlueWhaleWithMom)
      ordered.push_back(&c);
  for (const auto& c : codes)
    if (c.location == location && c.animal == Animal::BlueWhaleWithMom) ordered.push_back(&c);

  std::vector<Card> cards;
  for (const QrCode* code : ordered) {
    Card card;
    // Taken before the card is added, so numbers run from 1 without gaps in walking order.
    card.number = static_cast<int>(cards.size()) + 1;
    card.kind = code->animal == Animal::BlueWhale          ? CardKind::Start
                : code->animal == Animal::BlueWhaleWithMom ? CardKind::End
                                                           : CardKind::Animal;
    card.name = code->name;
    card.content = code->content;
    card.animal = code->animal;
    // An animal without an entry in the mapper gives a null pointer and takes the BlueWhaleWithMom
    // name.
    const std::string_view* nameTerm = AnimalTerm::AnimalToNameMapper().Find(code->animal);
    const Bilingual names = TermTexts(nameTerm ? *nameTerm : CardTerms::BlueWhaleWithMomName);
    card.polishName = names.polish;
    card.englishName = names.english;
    card.picture = source.assets / ResourcesDirectories::Join(ResourcesDirectories::IMAGE, ToString(code->animal) + ".png");
    // Tested while loading, so a missing picture stops the run before any card is rendered.
    if (!std::filesystem::is_regular_file(card.picture))
      throw std::runtime_error(card.picture.string() + ": the picture of " + ToString(code->animal) +
                               " is missing (build the assets first)");
    std::ostringstream stem;
    // The leading zero makes file names sort in card order up to 99: "01-Start", then "02-" with
    // the animal's name, and the last one ending in "-Finish".
    stem << (card.number < 10 ? "0" : "") << card.number << '-'
         << (card.kind == CardKind::Start ? std::string("Start")
             : card.kind == CardKind::End ? std::string("Finish")
                                          : ToString(code->animal));
    card.fileStem = stem.str();
    cards.push_back(std::move(card));
  }
  return cards;
}

}  // namespace kelvorn::codes
