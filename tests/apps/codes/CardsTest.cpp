// kelvorn-codes cards, png and archive: the printed cards read back with the
// game's decoder from the files the tool writes (PNG pages, PDF pages turned
// into pictures by poppler, the archive's entries), the card set's content,
// and the faults an operator can make.

#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "apps/codes/cards/CardCommands.h"
#include "apps/codes/cards/CardLayout.h"
#include "apps/codes/cards/CardPrint.h"
#include "apps/codes/cards/CardSet.h"
#include "apps/codes/cards/CardTerms.h"
#include "engine/prefs/TempFolder.h"
#include "engine/render/ImageCodec.h"
#include "game/qr/CustomQRCodeDecodeController.h"
#include "game/qr/QrNames.h"
#include "platform/os/VenueSite.h"

using namespace kelvorn;
using namespace kelvorn::codes;
using engine::testing::TempFolder;

namespace {

// What one call of the tool left behind. Results and complaints are kept apart, so that a test can
// demand an empty standard output when the tool fails.
struct ToolRun {
  int code;
  std::string out, err;
};

// Calls the command in this process instead of starting the program, so the exit code is simply
// the function's return value. Png and Archive work the same way.
ToolRun Cards(const Args& args) {
  std::ostringstream out, err;
  const int code = CardsCommand(args, out, err);
  return {code, out.str(), err.str()};
}
ToolRun Png(const Args& args) {
  std::ostringstream out, err;
  const int code = PngCommand(args, out, err);
  return {code, out.str(), err.str()};
}
ToolRun Archive(const Args& args) {
  std::ostringstream out, err;
  const int code = ArchiveCommand(args, out, err);
  return {code, out.str(), err.str()};
}

// A program's standard output; the arguments are our own temporary paths.
std::string Output(const std::string& command) {
  // The pipe is closed by pclose on every way out. The program's exit status is not looked at: a
  // program that fails shows up as text missing from the result.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  // No text at all makes the caller's search fail, which reports the problem there.
  if (!pipe) return {};
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, n);
  return text;
}

// A file that could not be loaded gives a null picture. The replacement text differs from every
// card's content, so the comparison fails with a readable reason and the decoder is not handed a
// null.
std::string Decoded(const engine::TexturePtr& picture) {
  return picture ? CustomQRCodeDecodeController::DecodeByStaticPic(picture) : "no picture";
}

std::vector<Card> Set(CodeSet set) { return LoadCardSet(set, DefaultCardSetSource()); }

std::string ReadText(const std::filesystem::path& path) {
  // Binary, because PDF and PNG bytes pass through here as well and must not be translated. A file
  // that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The PDF's page count as pdfinfo reads it, and as its page objects count.
int PdfInfoPages(const std::filesystem::path& pdf) {
  std::smatch m;
  // Kept in a variable because the match in m points into this text and is read after the search.
  // Without a "Pages:" line the result is -1, which no expected count equals.
  const std::string info = Output("pdfinfo '" + pdf.string() + "'");
  return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}
int PageObjects(const std::string& pdf) {
  // The character after "Page" must not be an s, which leaves out the "/Pages" nodes that group
  // the pages. This counts the objects as they stand in the bytes, so it works as long as they are
  // written uncompressed.
  const std::regex page("/Type\\s*/Page[^s]");
  return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

}  // namespace

/* THE CARD SET */

TEST(CodeCards, EachSetIsStartTheAnimalsAndEndWithNamesAndPictures) {
  for (CodeSet set : {CodeSet::Maze, CodeSet::Home}) {
    SCOPED_TRACE(SetLabel(set));
    const auto cards = Set(set);
    // Start, 25 animals and end. It stops the test on another size, since the fixed indexes up to
    // 25 below rely on it.
    ASSERT_EQ(cards.size(), 27u);
    const QrCodeLocation location = set == CodeSet::Maze ? QrCodeLocation::Labyrinth : QrCodeLocation::Home;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      const Card& c = cards[i];
      // Numbers start at 1 while the index starts at 0, so cards[2] is card 3 and its file name
      // begins with "03".
      EXPECT_EQ(c.number, static_cast<int>(i) + 1);
      // The card holds the code the game knows for exactly this animal in this set.
      EXPECT_EQ(QrNames::GetQrCodeLocation(c.content), location) << c.name;
      EXPECT_EQ(QrNames::GetAnimal(c.content), c.animal) << c.name;
      EXPECT_FALSE(c.polishName.empty()) << c.name;
      EXPECT_FALSE(c.englishName.empty()) << c.name;
      EXPECT_TRUE(std::filesystem::is_regular_file(c.picture)) << c.picture;
    }
    EXPECT_EQ(cards.front().kind, CardKind::Start);
    // The start and end cards have an animal too, the whale alone and the whale with its mother,
    // so the code lookup above holds for them as well.
    EXPECT_EQ(cards.front().animal, Animal::BlueWhale);
    EXPECT_EQ(cards.front().fileStem, "01-Start");
    EXPECT_EQ(cards.back().kind, CardKind::End);
    EXPECT_EQ(cards.back().animal, Animal::BlueWhaleWithMom);
    EXPECT_EQ(cards.back().fileStem, "27-Finish");
    // The first and last animals between the start and end cards; together with the seal at index
    // 2 they pin down the order.
    EXPECT_EQ(cards[1].animal, Animal::Seagull);
    EXPECT_EQ(cards[25].animal, Animal::Seahorse);
    EXPECT_EQ(cards[2].polishName, "Foka");
    EXPECT_EQ(cards[2].englishName, "Seal");
    EXPECT_EQ(cards[2].fileStem, "03-Seal");
    EXPECT_EQ(cards.back().polishName, "Płetwal błękitny z mamą");
  }
}

TEST(CodeCards, EveryTermOnTheCardsHasBothTexts) {
  for (std::string_view term : CardTerms::All()) {
    Bilingual t;
    // Assigned inside the assertion, so that a missing term is reported by name and the checks
    // below do not look at empty texts.
    ASSERT_NO_THROW(t = TermTexts(term)) << term;
    EXPECT_FALSE(t.polish.empty()) << term;
    EXPECT_FALSE(t.english.empty()) << term;
  }
  EXPECT_EQ(TermTexts(CardTerms::End).polish, "META");
  // An unknown term must stop the work, or its key could end up printed on a card.
  EXPECT_THROW(TermTexts("NO_SUCH_CARD_TERM"), std::runtime_error);
}

TEST(CodeCards, DamagedCodesFileIsAnErrorNamingFileAndLine) {
  TempFolder dir;
  // Each damaged file is this one with a single change, so the error it brings can come from that
  // change alone.
  const std::string good = ReadText(DefaultCardSetSource().codesCsv);
  // ReadText gives an empty string for an unreadable file, and every offset taken below needs the
  // real lines.
  ASSERT_GT(good.size(), 1000u);
  auto lineStart = [&](int line) {  // offset of a 1-based line
    std::size_t at = 0;
    for (int i = 1; i < line; ++i) at = good.find('\n', at) + 1;
    return at;
  };
  std::string shortCode = good;
  // The offset is the first character after the comma. Removing one there leaves 15 of the 16
  // characters and keeps the name and the line count intact.
  shortCode.erase(lineStart(4) + std::string("LAB_SEAGULL_QR_CODE,").size(), 1);  // 15 characters left
  std::string swapped = good;  // the seal's line where the gull's belongs
  {
    const auto a = lineStart(4), b = lineStart(5), c = lineStart(6);
    swapped = good.substr(0, a) + good.substr(b, c - b) + good.substr(a, b - a) + good.substr(c);
  }
  std::string duplicate = good;
  {
    const std::string content = good.substr(lineStart(2) + std::string("LAB_START_GAME_QR_CODE,").size(), 16);
    duplicate.replace(lineStart(29) + std::string("HOME_START_GAME_QR_CODE,").size(), 16, content);
  }
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"a content one character short", shortCode, "line 4: the content of LAB_SEAGULL_QR_CODE has 15 characters"},
      {"two lines out of order", swapped, "line 4: expected the code LAB_SEAGULL_QR_CODE"},
      {"the maze start code again in the home set", duplicate, "line 29: the content of HOME_START_GAME_QR_CODE repeats the content on line 2"},
      {"no header", good.substr(lineStart(2)), "line 1: the first line must be \"name,content\""},
      {"a file far too large for codes", std::string(100 * 1024, 'x'), "too large for a codes file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "codes.csv";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the tool reads it. Truncating matters because all cases write to the same path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    const ToolRun r = Cards({"--codes", path.string(), (dir / "out.pdf").string()});
    // Bad input data ends with 1, while wrong arguments end with 2, as the usage test at the end
    // shows.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(path.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    // The codes are checked before anything is written, so a bad file leaves no PDF. All cases
    // share this output path, and a leftover would show in the next one too.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
  }
  const ToolRun missing = Cards({"--codes", (dir / "none.csv").string(), (dir / "out.pdf").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("none.csv: cannot read the codes file"), std::string::npos) << missing.err;
}

TEST(CodeCards, CodesOtherThanTheBuiltOnesAreMadeWithAWarning) {
  TempFolder dir;
  std::string text = ReadText(DefaultCardSetSource().codesCsv);
  const std::string seal(QrNames::LAB_SEAL_QR_CODE);
  // Three characters are exchanged and the other 13 kept, so the code is still 16 long and passes
  // the format checks. It merely differs from the one compiled into the game.
  text.replace(text.find(seal), 16, "Zz9" + seal.substr(3));
  std::ofstream(dir / "codes.csv", std::ios::binary) << text;
  EXPECT_FALSE(MatchesBuiltInCodes(dir / "codes.csv"));
  EXPECT_TRUE(MatchesBuiltInCodes(DefaultCardSetSource().codesCsv));
  const ToolRun r = Cards({"--codes", (dir / "codes.csv").string(), (dir / "new.pdf").string()});
  // Success and a warning at once: the message goes to the error stream, but the cards are made,
  // since new codes may be wanted on purpose.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("holds other codes than this build of the game"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "new.pdf"));
}

/* READ-BACK */

TEST(CodeCards, ReadBackTellsPrintSizeFromReadingDistance) {
  const auto cards = Set(CodeSet::Maze);
  const Card& seal = cards[2];
  struct Case {
    const char* what;
    // The module is the side of one QR square in millimetres, the distance is in metres. What
    // counts for reading is their ratio: 5 mm from 2 m looks as large as 2.5 mm from 1 m, and both
    // read, while 2.5 mm from 2 m is half that. At 300 dpi, about 11.8 pixels a millimetre, a
    // module of 0.1 mm gets little more than one pixel.
    double module, distance;
    bool atPrint, atDistance;
  } cases[] = {
      {"the default card reads from 2 m", 5, 2, true, true},
      {"a 2.5 mm module prints fine but is too small for 2 m", 2.5, 2, true, false},
      {"the same card reads from 1 m", 2.5, 1, true, true},
      {"a 0.1 mm module is lost even at 300 dpi", 0.1, 0.1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument is the number of cards in the set, as in the "3 / 27" on the printed card.
    const ReadBack back = ReadCardBack(seal, CodeSet::Maze, {.module = c.module, .distance = c.distance}, 27);
    // Compares two truths, so a card that reads although it should not fails just like one that
    // does not read.
    EXPECT_EQ(back.atPrint == seal.content, c.atPrint) << back.atPrint;
    EXPECT_EQ(back.atDistance == seal.content, c.atDistance) << back.atDistance;
    if (!c.atPrint) {
      // A code that is lost gives an empty text, not a wrong one.
      EXPECT_EQ(back.atPrint, "");
    }
  }
}

TEST(CodeCards, CardsThatDoNotReadBackAreErrorsNamingThemAndNothingIsWritten) {
  TempFolder dir;
  const auto pdf = dir / "small.pdf";
  // Sets only the module. The distance stays at its default of 2 m, which the message below
  // repeats.
  const ToolRun r = Cards({"--module", "1", pdf.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("LAB_START_GAME_QR_CODE: the code does not read from 2 m (module 1.0 mm)"), std::string::npos)
      << r.err;
  // The last animal is named as well as the start card, so the tool goes through the whole set and
  // does not stop at the first bad card.
  EXPECT_NE(r.err.find("LAB_SEAHORSE_QR_CODE:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("27 of 27 cards do not read back; nothing was written"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // Neither the finished file nor one under the temporary name may remain.
  EXPECT_FALSE(std::filesystem::exists(dir / "small.pdf.part"));
}

TEST(CodeCards, AHeadingTooLongForTheCardIsShrunkInsideTheFrame) {
  auto cards = Set(CodeSet::Maze);
  Card seal = cards[2];
  // Only the names change. Code and picture stay the seal's, so the card still reads back and the
  // heading is the one thing under test.
  seal.polishName = "Foka szara z Bałtyku, która lubi leżeć na plaży";
  seal.englishName = "The grey seal of the Baltic Sea, who likes to lie on the beach";
  const PrintResult printed = PrintCards({seal}, CodeSet::Maze, {}, true);
  // The message with front() is evaluated only when the check fails, which is when the list has an
  // entry.
  ASSERT_TRUE(printed.errors.empty()) << printed.errors.front();
  ASSERT_EQ(printed.cards.size(), 1u);
  auto page = engine::DecodeImage(printed.cards[0].png);
  ASSERT_TRUE(page);
  // A4 is 210 mm wide, so a page of 2480 pixels has about 11.8 of them to a millimetre.
  const double pxPerMm = page->width() / 210.0;
  auto at = [&](double xMm, double yMm) {  // millimetres from the page's top left
    // Pixel rows count from the bottom while the millimetres count from the top, so the row is
    // turned round: 0 mm is row height - 1.
    return page->GetPixel(static_cast<int>(xMm * pxPerMm), page->height() - 1 - static_cast<int>(yMm * pxPerMm));
  };
  // The heading band's ends, the first and last 7 mm inside the trim, hold
  // only the frame colour; the text is there between them.
  const engine::Color frame = at(12, 12);
  auto differs = [&](engine::Color c) {
    // The differences of the three channels are added up. The margin of 0.15 lets small deviations
    // in the frame colour pass, while the text stands out clearly.
    return std::abs(c.r - frame.r) + std::abs(c.g - frame.g) + std::abs(c.b - frame.b) > 0.15f;
  };
  int stray = 0, text = 0;
  // 136 rows, a quarter of a millimetre apart. The outer columns give 8 samples a row and the
  // middle 340, about 46000 in all, of which more than 1000 must be text. That second count keeps
  // an empty heading from passing as one that fits.
  for (double y = 16; y < 50; y += 0.25) {
    for (double x : {11.0, 13.0, 15.0, 17.0, 193.0, 195.0, 197.0, 199.0}) stray += differs(at(x, y));
    for (double x = 20; x < 190; x += 0.5) text += differs(at(x, y));
  }
  EXPECT_EQ(stray, 0) << "the heading runs into the frame";
  EXPECT_GT(text, 1000) << "the heading is drawn";
}

/* THE FILES */

TEST(CodeCards, EveryMazePngPageReadsBackAsItsCodeAtPrintSize) {
  TempFolder dir;
  const ToolRun r = Png({(dir / "maze").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  // 125 mm is 25 modules of 5 mm.
  EXPECT_NE(r.out.find("27 maze cards as PNG pages (01-Start.png to 27-Finish.png); module 5.0 mm, codes 125 mm wide;"
                       " every code read back at 300 dpi and from 2 m"),
            std::string::npos)
      << r.out;
  for (const Card& card : Set(CodeSet::Maze)) {
    const auto path = dir / "maze" / (card.fileStem + ".png");
    auto picture = engine::LoadImageFile(path.string());
    ASSERT_TRUE(picture) << path;
    // 210 mm / 25.4 * 300 is 2480.3 and 297 mm / 25.4 * 300 is 3507.9, rounded to whole pixels.
    EXPECT_EQ(picture->width(), 2480) << "A4 at 300 dpi";
    EXPECT_EQ(picture->height(), 3508);
    EXPECT_EQ(Decoded(picture), card.content) << card.name;
  }
  // The page carries its resolution, so "actual size" prints 5 mm modules.
  const std::string png = ReadText(dir / "maze" / "01-Start.png");
  // Finds the type field of the PNG's resolution chunk. Behind its four letters come the pixels
  // per unit across at +4, those down at +8 and the unit at +12.
  const auto at = png.find("pHYs");
  ASSERT_NE(at, std::string::npos);
  // PNG numbers have their highest byte first. Each char is made unsigned before shifting, or a
  // byte from 0x80 upwards would spread its sign over the others.
  auto be32 = [&](std::size_t i) {
    return (static_cast<unsigned char>(png[i]) << 24) | (static_cast<unsigned char>(png[i + 1]) << 16) |
           (static_cast<unsigned char>(png[i + 2]) << 8) | static_cast<unsigned char>(png[i + 3]);
  };
  // 300 dots per inch / 0.0254 metres is 11811.02.
  EXPECT_EQ(be32(at + 4), 11811u) << "pixels per metre at 300 dpi";
  EXPECT_EQ(png[at + 12], 1) << "in metres";
}

TEST(CodeCards, MazePdfHasOnePagePerCardWhoseCodesAndNamesAreOnThePrintedPage) {
  TempFolder dir;
  const auto pdf = dir / "maze.pdf";
  const ToolRun r = Cards({"--set", "maze", pdf.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("27 maze cards, one A4 page each"), std::string::npos) << r.out;
  const std::string bytes = ReadText(pdf);
  // Searching backwards from position 0 can match there and nowhere else, so this asks whether the
  // file starts with the PDF mark.
  ASSERT_EQ(bytes.rfind("%PDF-", 0), 0u);
  // Counted in the bytes and then by poppler, so a page object that is present but not linked into
  // the document would make the two differ.
  EXPECT_EQ(PageObjects(bytes), 27);
  EXPECT_EQ(PdfInfoPages(pdf), 27);
  // A4 in points of 1/72 inch: 210 / 25.4 * 72 is 595.276 and 297 / 25.4 * 72 is 841.89.
  EXPECT_NE(Output("pdfinfo '" + pdf.string() + "'").find("595.276 x 841.89 pts (A4)"), std::string::npos);

  // Every page as poppler draws it at 100 dpi reads back as its card's code.
  ASSERT_EQ(std::system(("pdftoppm -r 100 -png '" + pdf.string() + "' '" + (dir / "page").string() + "'").c_str()), 0);
  const auto cards = Set(CodeSet::Maze);
  for (const Card& card : cards) {
    char name[32];
    // pdftoppm pads page numbers to the width of the last one, two digits for 27 pages, so card 3
    // is in page-03.png.
    std::snprintf(name, sizeof name, "page-%02d.png", card.number);
    // At 100 dpi a 5 mm module is still almost 20 pixels wide. Card number and page number are the
    // same, so this also checks the order of the pages.
    EXPECT_EQ(Decoded(engine::LoadImageFile((dir / name).string())), card.content) << card.name;
  }
  // What is printed on the start, an animal's and the end page, in both languages.
  auto pageText = [&](int page) {
    // First and last page are the same number, which selects one page, and the dash sends the text
    // to standard output.
    return Output("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf.string() + "' -");
  };
  struct Page {
    int number;
    // Each text may stand anywhere on its page. The Polish names also show that letters such as ż
    // and ł can be read back from the PDF as characters.
    std::vector<std::string> texts;
  } pages[] = {
      {1, {"START", "Zeskanuj mnie na początku!", "Scan me first!", "Płetwal błękitny", "Blue whale", "Labirynt / Maze",
           "1 / 27", "LAB_START_GAME_QR_CODE", std::string(QrNames::LAB_START_GAME_QR_CODE), "module 5.0 mm"}},
      {3, {"Foka", "Seal", "3 / 27", "LAB_SEAL_QR_CODE"}},
      {22, {"Żółw zielony", "Green sea turtle"}},
      {27, {"META · FINISH", "Zeskanuj mnie na końcu!", "Scan me at the end!", "Płetwal błękitny z mamą",
            "Blue whale with mum", "27 / 27", "LAB_END_GAME_QR_CODE"}},
  };
  for (const auto& p : pages) {
    const std::string text = pageText(p.number);
    for (const auto& t : p.texts) EXPECT_NE(text.find(t), std::string::npos) << "page " << p.number << ": " << t << "\n" << text;
  }
}

TEST(CodeCards, HomeArchiveHoldsThePdfAndOnePngPerHomeCodeThatReadBack) {
  TempFolder dir;
  const auto zipPath = dir / "KodyQRKelvorn.zip";
  const ToolRun r = Archive({zipPath.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("the 27 home cards as KodyQRKelvorn.pdf and PNG/*.png"), std::string::npos) << r.out;

  int error = 0;
  // Opened with libzip's additional consistency checks, so an archive whose directory and entries
  // disagree is refused. On failure the pointer is null and error holds the reason.
  std::unique_ptr<zip_t, int (*)(zip_t*)> z(zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error), zip_close);
  ASSERT_TRUE(z) << "libzip error " << error;
  // Keyed by name, so two entries of the same name would merge and make the count below too small.
  std::map<std::string, std::vector<std::uint8_t>> entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z.get(), 0); ++i) {
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st), 0);
    std::vector<std::uint8_t> data(st.size);
    // Closed at the end of each round, before the archive it belongs to.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(zip_fopen_index(z.get(), static_cast<zip_uint64_t>(i), 0),
                                                        zip_fclose);
    ASSERT_TRUE(f);
    // A read that comes up short would leave zeros at the end of the buffer, so the whole size is
    // demanded.
    ASSERT_EQ(zip_fread(f.get(), data.data(), st.size), static_cast<zip_int64_t>(st.size));
    entries[st.name] = std::move(data);
  }
  const auto cards = Set(CodeSet::Home);
  EXPECT_EQ(entries.size(), cards.size() + 2) << "the PDF, the PNGs and the read-me";
  for (const Card& card : cards) {
    const auto it = entries.find("PNG/" + card.fileStem + ".png");
    ASSERT_NE(it, entries.end()) << card.fileStem;
    EXPECT_EQ(Decoded(engine::DecodeImage(it->second)), card.content) << card.name;
  }
  // Asserted first because operator[] would add an empty entry for a missing name.
  ASSERT_TRUE(entries.contains("KodyQRKelvorn.pdf"));
  const auto& pdfBytes = entries["KodyQRKelvorn.pdf"];
  const std::string pdf(pdfBytes.begin(), pdfBytes.end());
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(PageObjects(pdf), 27);
  // The poppler tools need a file, so the PDF from the archive is written beside it.
  std::ofstream(dir / "home.pdf", std::ios::binary) << pdf;
  EXPECT_EQ(PdfInfoPages(dir / "home.pdf"), 27);
  // Its first and last pages, drawn by poppler, are the home start and end codes.
  ASSERT_EQ(std::system(("pdftoppm -r 100 -png -f 1 -l 1 '" + (dir / "home.pdf").string() + "' '" +
                         (dir / "first").string() + "'")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("pdftoppm -r 100 -png -f 27 -l 27 '" + (dir / "home.pdf").string() + "' '" +
                         (dir / "last").string() + "'")
                            .c_str()),
            0);
  // The number in the name is padded to the document's 27 pages even when a single page is drawn,
  // hence first-01.
  EXPECT_EQ(Decoded(engine::LoadImageFile((dir / "first-01.png").string())), QrNames::HOME_START_GAME_QR_CODE);
  EXPECT_EQ(Decoded(engine::LoadImageFile((dir / "last-27.png").string())), QrNames::HOME_END_GAME_QR_CODE);

  ASSERT_TRUE(entries.contains("CZYTAJ-README.txt"));
  const auto& readme = entries["CZYTAJ-README.txt"];
  const std::string text(readme.begin(), readme.end());
  // One phrase from the Polish part and one from the English part, so neither language can go
  // missing unnoticed.
  EXPECT_NE(text.find("zeskanuj kartę START"), std::string::npos);
  EXPECT_NE(text.find("actual size"), std::string::npos);
}

TEST(CodeCards, TheArchiveLinkWithoutAVenueHostOpensTheArchiveTheBuildMade) {
  const platform::os::VenueSite site = platform::os::VenueSite::Defaults();
  // The rest only holds without a host: the address then has to point at a local file.
  ASSERT_FALSE(site.host);
  const auto address = site.ArchiveAddress();
  ASSERT_TRUE(address);
  EXPECT_EQ(*address, platform::os::FileAddress(site.homeArchive));
  const auto path = site.homeArchive;
  EXPECT_EQ(path.filename(), "KodyQRKelvorn.zip");
  int error = 0;
  std::unique_ptr<zip_t, int (*)(zip_t*)> z(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error), zip_close);
  ASSERT_TRUE(z) << path << ": libzip error " << error;
  // 27 PNG pages, the PDF and the read-me.
  EXPECT_EQ(zip_get_num_entries(z.get(), 0), 29);
  zip_stat_t st;
  ASSERT_EQ(zip_stat(z.get(), "PNG/01-Start.png", 0, &st), 0);
  std::vector<std::uint8_t> data(st.size);
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(zip_fopen(z.get(), "PNG/01-Start.png", 0), zip_fclose);
  ASSERT_TRUE(f);
  ASSERT_EQ(zip_fread(f.get(), data.data(), st.size), static_cast<zip_int64_t>(st.size));
  // Decoding one page shows that the archive holds the home set and that its picture is intact.
  EXPECT_EQ(Decoded(engine::DecodeImage(data)), QrNames::HOME_START_GAME_QR_CODE);
  // The result is the entry's index, negative when it is missing. Zero therefore asks for more
  // than presence: the PDF must be the first entry.
  EXPECT_EQ(zip_name_locate(z.get(), "KodyQRKelvorn.pdf", 0), 0);
}

/* USAGE */

TEST(CodeCards, BadArgumentsExitTwoWithAMessageAndTheUsage) {
  struct Case {
    // Chooses the function to call and is also the word expected in the usage line.
    const char* command;
    Args args;
    // A part of the expected message. The number cases include "nan" and "inf", which parse as
    // floating-point numbers but are no usable size, and "5mm", where a number is followed by more
    // text. The archive takes no --set because it holds the home cards.
    std::string message;
  } cases[] = {
      {"cards", {}, "kelvorn-codes cards: no output given"},
      {"cards", {"a.pdf", "b.pdf"}, "one output is enough, got 'a.pdf' and 'b.pdf'"},
      {"cards", {"--set", "sea", "a.pdf"}, "--set takes maze or home, not 'sea'"},
      {"cards", {"--set"}, "--set needs a value"},
      {"cards", {"--module", "9", "a.pdf"}, "--module takes millimetres (the largest fits an A4 card) from 0.1 to 5.2, not '9'"},
      {"cards", {"--module", "5mm", "a.pdf"}, "--module takes millimetres"},
      {"cards", {"--module", "nan", "a.pdf"}, "not 'nan'"},
      {"cards", {"--module", "", "a.pdf"}, "not ''"},
      {"png", {"--distance", "0", "dir"}, "--distance takes metres from 0.1 to 10.0, not '0'"},
      {"png", {"--distance", "inf", "dir"}, "not 'inf'"},
      {"png", {"--codes", "", "dir"}, "--codes needs a path"},
      {"png", {"--colour", "red", "dir"}, "unknown option '--colour'"},
      {"archive", {"--set", "maze", "a.zip"}, "kelvorn-codes archive: unknown option '--set'"},
      {"archive", {}, "kelvorn-codes archive: no output given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + (c.args.empty() ? "" : c.args[0]));
    const std::string cmd = c.command;
    const ToolRun r = cmd == "cards" ? Cards(c.args) : cmd == "png" ? Png(c.args) : Archive(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The usage must be that of the command that was called, and it goes to the error stream along
    // with the message.
    EXPECT_NE(r.err.find("usage: kelvorn-codes " + cmd), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The upper limit quoted in the --module message above. With 25 modules across, a code of this
  // size is 130 mm wide.
  EXPECT_DOUBLE_EQ(CardGeometry::MaxModule(), 5.2);
}
