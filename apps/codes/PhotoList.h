#pragma once
// The list of a photo folder, photos.csv: file,category,codes. Outside
// input, so it is checked whole.

#include <string>
#include <string_view>
#include <vector>

namespace kelvorn::codes {

struct Photo {
  std::string file;  // relative to the folder
  std::string kind;
  int codes = 0;
};

// The header, three fields a line, a relative path inside the folder, a
// non-empty category, a code count from 0 to 1000; blank lines and CRLF
// pass. Throws std::runtime_error naming `name` and the line.
std::vector<Photo> ParsePhotoList(std::string_view text, const std::string& name);
// DIR/photos.csv read (at most 4 MiB) and parsed.
std::vector<Photo> ReadPhotoList(const std::string& dir);

}  // namespace kelvorn::codes
