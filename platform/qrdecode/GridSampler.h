#pragma once
// Our own look for QR codes in a grey picture, for the photos zxing's
// detector gives up on: it finds the three finder patterns, lays the module
// grid over them (through the alignment pattern when there is one, or
// following the modules one patch at a time where a bent or crumpled card
// fits no flat plane), and judges each module against its neighbours rather
// than against the whole picture, which glare and shadow would fool.
//
// It only proposes grids of modules: the reader decides, through the code's
// own format check and error correction, whether any of them is a code.

#include <cstdint>
#include <vector>

#include "platform/qrdecode/GreyFilters.h"

namespace platform::qrdecode {

struct SampledGrid {
  int size = 0;                    // modules per side
  std::vector<std::uint8_t> dark;  // size * size, row 0 first, 1 = dark, seen from the front
  double x = 0, y = 0;             // the code's middle in the picture's pixels
  double reach = 0;                // from its middle to a finder's centre, in pixels
};

struct FinderPattern {
  double x = 0, y = 0;   // centre, in pixels
  double module = 0;     // module size, in pixels
  int hits = 0;          // how many scan lines crossed it
};

// Centres of the finder-like patterns (dark, light, 3 dark, light, dark
// across and down) of the picture, most often crossed first.
std::vector<FinderPattern> FindFinderPatterns(const GreyImage& picture);

// Grids to try, most likely first: for every three finder patterns that can
// be the corners of one code, a few sizes and ways to place the grid. At most
// maxGrids of them.
std::vector<SampledGrid> SampleGrids(const GreyImage& picture, int maxGrids = 48);

}  // namespace platform::qrdecode
