#pragma once
// Reading a folder of photographed codes (photos.csv: file,category,codes)
// with the game's decoder, beside plain zxing-cpp and ZBar, and the table of
// how many photos each read, per kind and in total.
//
// A photo counts as read when the reader returns a text. The port's text is
// checked against the others: where zxing or ZBar read the photo, the port's
// text must be one of theirs; where neither did, it cannot be checked.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "apps/codes/PhotoList.h"
#include "apps/codes/ReferenceReaders.h"
#include "platform/qrdecode/QrDecoder.h"

namespace kelvorn::codes {


// A photo read from its file, in the forms the port and the references take.
struct PhotoPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows bottom first
  GreyPicture grey;                // rows top first
};
// Nothing when the file cannot be read as a picture (the reason is logged).
std::optional<PhotoPicture> LoadPhoto(const std::string& path);
// The folder the tools read when given none: beside the repository.
std::string DefaultPhotoDir();

// SameBytes: the texts differ, but are the same bytes read under two
// character sets (a code's bytes need not say which one they are in, so
// readers guess, and ZBar and zxing guess differently).
enum class Check { NotRead, Agrees, SameBytes, Unchecked, Disagrees };

struct PhotoOutcome {
  Photo photo;
  bool loaded = false;
  std::optional<std::string> port;
  double portMs = 0;
  std::vector<std::string> zxing;
  double zxingMs = 0;
  std::vector<std::string> zbar;
  Check check = Check::NotRead;
};

PhotoOutcome SurveyPhoto(const std::string& dir, const Photo& photo, const platform::qrdecode::QrDecoder& port);
// How the port's text stands against the references' texts.
Check CheckText(const std::optional<std::string>& port, const std::vector<std::string>& zxing,
                const std::vector<std::string>& zbar);

struct KindSummary {
  std::string kind;  // "total" for the last row
  int photos = 0, port = 0, zxing = 0, zbar = 0, unloaded = 0;
  int disagreements = 0, unchecked = 0, sameBytes = 0;
  double portMs = 0, zxingMs = 0;
};
// One row per kind in the order first met, then the total.
std::vector<KindSummary> Summarise(const std::vector<PhotoOutcome>& outcomes);
void PrintSummary(std::ostream& out, const std::vector<KindSummary>& rows);
// One line per photo: file, kind, what each reader returned, the times.
void PrintOutcome(std::ostream& out, const PhotoOutcome& outcome);

// A text on one line: control characters and backslashes escaped.
std::string OneLine(const std::string& text);

}  // namespace kelvorn::codes
