#pragma once
// Grey-picture filters behind the decoder's photo passes: each undoes one
// kind of trouble a phone photo of a printed code has, so the reader sees
// crisp dark modules on a light ground again.

#include <cstdint>
#include <vector>

namespace platform::qrdecode {

// 8-bit grey, rows top first, no padding.
struct GreyImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> px;
};

// Every value through a power curve: gamma > 1 darkens the mid-tones (a code
// washed out by light), gamma < 1 lifts them (a code in the dark).
GreyImage ApplyCurve(const GreyImage& in, double gamma);
// Levels from the picture's own histogram: the value below which the share
// `low` of the pixels lies becomes black, the one below which `high` lies
// white, straight between. Pulls apart the few grey levels a dark or a
// washed-out code is left with, and whitens a glare that is brighter still.
GreyImage StretchLevels(const GreyImage& in, double low, double high);
// Each pixel's distance from the mean of its (2r+1)^2 window (r from 1 to
// 60) in units of the window's spread, centred on 128: uneven light
// (shadows, bright spots, glare) and weak contrast come out alike, to be cut
// at a fixed middle threshold.
GreyImage NormaliseContrast(const GreyImage& in, int radius);
// Shrunk by whole factors along each axis, every output pixel the mean of its
// block: halves noise and, shrunk along one axis only, makes the modules of a
// code seen at a slant square again.
GreyImage Shrink(const GreyImage& in, int fx, int fy);
// The middle of the picture, half as wide and half as high (from width / 4,
// height / 4 on), enlarged twice by bilinear interpolation: a small code
// where the player aims, with more pixels to a module.
GreyImage EnlargeMiddle(const GreyImage& in);
// Light and dark swapped.
GreyImage Invert(const GreyImage& in);

}  // namespace platform::qrdecode
