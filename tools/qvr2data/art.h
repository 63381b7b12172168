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

inline constexpr Ramp GREY_RAMP{GREY, 32};
inline constexpr Ramp BEIGE_RAMP{BEIGE, 16};
inline constexpr Ramp BROWN_RAMP{BROWN, 16};
inline constexpr Ramp ORANGE_RAMP{ORANGE, 16};
inline constexpr Ramp YELLOW_RAMP{YELLOW, 16};
inline constexpr Ramp GOLD_RAMP{GOLD, 8};
inline constexpr Ramp RED_RAMP{RED, 24};
inline constexpr Ramp GREEN_RAMP{GREEN, 16};
inline constexpr Ramp ZIM_RAMP{ZIM, 8};
inline constexpr Ramp BLUE_RAMP{BLUE, 16};
inline constexpr Ramp CYAN_RAMP{CYAN, 12};
inline constexpr Ramp STEEL_RAMP{STEEL, 8};
inline constexpr Ramp PURPLE_RAMP{PURPLE, 8};
// The range a player's colour replaces: the characters' bodies and life
// icons are drawn in it, so that every colour shows on them.
inline constexpr Ramp PLAYER_RAMP{SKIN_RAMP, 16};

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
