// Procedural art helpers shared by the picture families: noisy fills,
// bricks, panels and stripes, all in palette ramps.
#pragma once

#include "image.h"
#include "palette.h"

namespace qvr2data {

// A colour ramp: the first index and its length.
struct Ramp {
  int first, count;
  int at(int step) const { return ramp(first, count, step); }
};

inline constexpr Ramp kGreyRamp{kGrey, 32};
inline constexpr Ramp kBeigeRamp{kBeige, 16};
inline constexpr Ramp kBrownRamp{kBrown, 16};
inline constexpr Ramp kOrangeRamp{kOrange, 16};
inline constexpr Ramp kYellowRamp{kYellow, 16};
inline constexpr Ramp kGoldRamp{kGold, 8};
inline constexpr Ramp kRedRamp{kRed, 24};
inline constexpr Ramp kGreenRamp{kGreen, 16};
inline constexpr Ramp kZimRamp{kZim, 8};
inline constexpr Ramp kBlueRamp{kBlue, 16};
inline constexpr Ramp kCyanRamp{kCyan, 12};
inline constexpr Ramp kSteelRamp{kSteel, 8};
inline constexpr Ramp kPurpleRamp{kPurple, 8};

// Every pixel: the ramp at base plus a random step in -spread..spread.
void noiseFill(Image &img, Rng &rng, Ramp r, int base, int spread);
// The same inside a rectangle.
void noiseRect(Image &img, Rng &rng, Ramp r, int base, int spread, int x, int y, int w, int h);
// Rows of bricks (offset by half a brick every other row) with mortar.
void bricks(Image &img, Rng &rng, Ramp r, int base, int brickW, int brickH, int mortar);
// A bevelled panel: light top/left edge, dark bottom/right edge.
void panel(Image &img, Ramp r, int base, int x, int y, int w, int h);
// Diagonal stripes of two colours, `width` pixels each.
void stripes(Image &img, int a, int b, int width);

}  // namespace qvr2data
