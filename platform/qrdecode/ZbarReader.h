#pragma once
// ZBar as the decoder's last look: its QR reader finds codes zxing's
// binarizers lose (glare, damaged corners) and checks their error
// correction itself. Kept apart because its header and zxing's do not build
// in one file.

#include <string>
#include <vector>

#include "platform/qrdecode/GreyFilters.h"

namespace platform::qrdecode {

struct ZbarCode {
  std::string bytes;  // as stored in the code, no character set guessed
  double x = 0, y = 0;  // the code's centre, in the picture's pixels
  bool mirrored = false;  // read as in a mirror, which ZBar accepts
};

// Every QR code ZBar reads in the picture, scanning every density-th row and
// column (1 every one).
std::vector<ZbarCode> ReadWithZbar(const GreyImage& picture, int density = 1);

// ZBar hands over the stored bytes without naming a character set; only
// text that is UTF-8 as it stands is taken, as the port promises UTF-8.
bool ValidUtf8(const std::string& s);

}  // namespace platform::qrdecode
