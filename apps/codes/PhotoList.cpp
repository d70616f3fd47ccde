/*
 * Turns the photos.csv of a folder into Photo records. ReadPhotoList bounds the file's size, loads
 * it in one piece and hands the text to ParsePhotoList, which checks it line by line. The first
 * fault throws, so a caller gets the complete list or none of it.
 */
#include "apps/codes/PhotoList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelvorn::codes {
namespace {

// 4 * 1048576 = 4194304 bytes.
constexpr std::uintmax_t kMaxListBytes = 4u << 20;
constexpr int kMaxCodes = 1000;

// Splits at every comma; quotes have no special meaning. It starts with one empty field, so "a,,3"
// gives "a", "" and "3", and a trailing comma gives an empty last field.
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == ',')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// Stays inside the folder: no absolute paths, no "..", nothing empty.
bool InsideFolder(const std::string& file) {
  // Any ".." part is refused, even in "a/../b.png", which would end up inside the folder again.
  const std::filesystem::path p(file);
  if (file.empty() || p.is_absolute() || p.has_root_name()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

}  // namespace

std::vector<Photo> ReadPhotoList(const std::string& dir) {
  const std::string path = (std::filesystem::path(dir) / "photos.csv").string();
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw std::runtime_error(path + ": " + ec.message());
  // Checked before the buffer below is allocated with this size.
  if (size > kMaxListBytes) throw std::runtime_error(path + ": larger than " + std::to_string(kMaxListBytes) + " bytes");
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  // A read that comes up short sets the stream's fail state and throws. An empty file passes here
  // and is refused by ParsePhotoList, which then counts no lines.
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size())))
    throw std::runtime_error(path + ": cannot be read");
  return ParsePhotoList(text, path);
}

std::vector<Photo> ParsePhotoList(std::string_view text, const std::string& path) {
  std::vector<Photo> photos;
  std::istringstream in{std::string(text)};
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Blank lines count too, so the number in a message matches the one an editor shows.
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto fail = [&](const std::string& why) { return std::runtime_error(path + ":" + std::to_string(n) + ": " + why); };
    if (n == 1) {
      // Compared exactly, and ahead of the blank-line skip, so a blank first line is an error.
      if (line != "file,category,codes") throw fail("the first line must be 'file,category,codes'");
      continue;
    }
    if (line.empty()) continue;
    const auto f = SplitCsv(line);
    if (f.size() != 3) throw fail("a line holds file,category,codes");
    if (!InsideFolder(f[0])) throw fail("the file must be a relative path inside the folder, not '" + f[0] + "'");
    if (f[1].empty()) throw fail("the category is empty");
    int codes = -1;
    // At most four digits reach stoi, so it cannot overflow. "12" gives 12; "1001" converts but
    // exceeds kMaxCodes below; "-1", "x" and an empty field leave codes at -1, which the same test
    // refuses.
    if (!f[2].empty() && f[2].size() <= 4 && std::all_of(f[2].begin(), f[2].end(), [](char c) { return c >= '0' && c <= '9'; }))
      codes = std::stoi(f[2]);
    if (codes < 0 || codes > kMaxCodes)
      throw fail("codes takes a whole number from 0 to " + std::to_string(kMaxCodes) + ", not '" + f[2] + "'");
    photos.push_back({f[0], f[1], codes});
  }
  if (n == 0) throw std::runtime_error(path + ": empty");
  return photos;
}

}  // namespace kelvorn::codes
