// archive: the home set for families to print, as the info page offers it.

#include <zip.h>

#include <memory>
#include <ostream>
#include <stdexcept>

#include "apps/codes/cards/CardCommands.h"
#include "apps/codes/cards/CardMaking.h"
#include "apps/codes/cards/CardOptions.h"

namespace kelvorn::codes {
namespace {

constexpr const char* kUsage =
    "usage: kelvorn-codes archive [--module MM] [--distance M] [--codes FILE] [--assets DIR] OUT.zip";

// For the parents who open the archive.
constexpr const char* kReadMe =
    "\xEF\xBB\xBF"  // UTF-8 mark, so every text editor shows the Polish letters
    "Kelvorn AR – kody QR do gry w domu\r\n"
    "\r\n"
    "Wydrukuj plik KodyQRKelvorn.pdf (albo obrazki z folderu PNG) na kartkach A4\r\n"
    "w rzeczywistym rozmiarze (100%, bez dopasowania do strony) i wytnij karty\r\n"
    "wzdłuż znaczników cięcia. Rozłóż je po domu: najpierw zeskanuj kartę START,\r\n"
    "potem szukaj zwierząt, a na koniec zeskanuj kartę META.\r\n"
    "\r\n"
    "Kelvorn AR – QR codes for playing at home\r\n"
    "\r\n"
    "Print KodyQRKelvorn.pdf (or the pictures in the PNG folder) on A4 paper at\r\n"
    "actual size (100%, no fit to page) and cut the cards out along the cut marks.\r\n"
    "Hide them around your home: scan the START card first, then find the\r\n"
    "animals, and scan the FINISH card at the end.\r\n";

// Drops an archive without writing it, which is what an exception between opening and closing
// needs.
struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};

// Adds one entry. libzip does not copy the data and reads it only in zip_close, so the buffer must
// stay alive and unchanged until then.
void Add(zip_t* z, const std::string& name, const void* data, std::size_t size, bool compress,
         const std::string& where) {
  zip_source_t* src = zip_source_buffer(z, data, size, 0);
  if (!src) throw std::runtime_error(where + ": " + zip_strerror(z));
  const zip_int64_t index = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // The archive takes over the source only when the add succeeds; after a failure it is still
    // ours to free.
    zip_source_free(src);
    throw std::runtime_error(where + ": cannot add " + name + " (" + zip_strerror(z) + ")");
  }
  // PNG pages are compressed already.
  if (!compress) zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
}

// Builds the archive beside its target and renames it at the end, so a failure on the way leaves
// an existing file at path untouched.
void WriteArchive(const std::filesystem::path& path, const std::vector<std::uint8_t>& pdf, const MadeCards& made) {
  std::filesystem::path tmp = path;
  // Appends to the name itself: home.zip becomes home.zip.part in the same folder, which keeps the
  // rename within one file system.
  tmp += ".part";
  int error = 0;
  // ZIP_TRUNCATE discards what an interrupted run may have left under this name.
  std::unique_ptr<zip_t, ZipDiscard> z(zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!z) {
    // There is no archive to ask for a message, so the text is made from the error code.
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    const std::string message = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw std::runtime_error(path.string() + ": cannot make the archive (" + message + ")");
  }
  const std::string where = path.string();
  Add(z.get(), "KodyQRKelvorn.pdf", pdf.data(), pdf.size(), true, where);
  for (const auto& printed : made.printed.cards)
    Add(z.get(), "PNG/" + printed.card->fileStem + ".png", printed.png.data(), printed.png.size(), false, where);
  Add(z.get(), "CZYTAJ-README.txt", kReadMe, std::char_traits<char>::length(kReadMe), true, where);
  // The entries are compressed and written here. When it fails the archive stays open, so its
  // message can still be read and the unique_ptr discards it.
  if (zip_close(z.get()) != 0) {
    const std::string message = zip_strerror(z.get());
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    throw std::runtime_error(where + ": writing the archive failed (" + message + ")");
  }
  z.release();  // closed, and so freed
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    throw std::runtime_error(where + ": cannot put the archive in place (" + ec.message() + ")");
  }
}

}  // namespace

// Parses the options, makes the cards, then writes the archive. Bad options give 2 with the usage
// text; a runtime_error while making the PDF or writing gives 1.
int ArchiveCommand(const Args& args, std::ostream& out, std::ostream& err) {
  CardOptions o;
  try {
    o = ParseCardOptions(args, false);
  } catch (const std::invalid_argument& e) {
    err << "kelvorn-codes archive: " << e.what() << '\n' << kUsage << '\n';
    return 2;
  }
  // Set after parsing, so the archive holds the home cards whatever set the options carry.
  o.set = CodeSet::Home;
  auto made = MakeCards(o, true, "archive", err);
  // Returns before WriteArchive has opened anything, so no file is made or replaced.
  if (!made) return 1;
  try {
    // The PDF bytes live until this full statement ends, and so past the zip_close that reads
    // them.
    WriteArchive(o.output, CardsPdf(made->cards, o.set, o.print), *made);
  } catch (const std::runtime_error& e) {
    err << "kelvorn-codes archive: " << e.what() << '\n';
    return 1;
  }
  out << Summary(o, *made, o.output + ": the " + std::to_string(made->cards.size()) +
                               " home cards as KodyQRKelvorn.pdf and PNG/*.png")
      << '\n';
  return 0;
}

}  // namespace kelvorn::codes
