// The layout of the base data set's polyobject proving ground (MAP93,
// compiled from tools/qvr2data/content/levels/map93.txt), in map units.
// The level text and this header must agree.
#pragma once

#include "qtypes.h"

namespace polylevel {

inline constexpr INT16 MAP = 93;

// A polyobject as it stands in the hall after set-up: its id, the centre
// (its spawn spot), its half sizes and the height of its control sector.
struct Block {
  INT32 id;
  INT32 x, y;
  INT32 halfw, halfh;
  INT32 top;
};
inline constexpr Block SQUARE{1, 256, 256, 32, 32, 64};  // moves; a child (6) follows it
inline constexpr Block BAR{2, 768, 256, 64, 16, 128};    // turns
inline constexpr Block DOOR{3, 256, 768, 32, 8, 128};
inline constexpr Block RIDER{4, 448, 512, 16, 16, 32};  // not solid; west of its first waypoint
inline constexpr Block FLAG{5, 768, 768, 32, 8, 128};     // waves from set-up on
inline constexpr Block CHILD{6, 256, 400, 16, 16, 64};    // parent 1
inline constexpr Block RING_A{7, 900, 100, 8, 8, 64};     // parent 8
inline constexpr Block RING_B{8, 950, 100, 8, 8, 64};     // parent 7; a crushing spawn spot
inline constexpr Block HOLLOW{9, 900, 900, 16, 16, 0};    // one-sided lines: no control sector
inline constexpr INT32 EMPTY_ID = 10;                     // a spawn spot without lines
inline constexpr INT32 ORDERED_ID = 11;                   // four special-21 lines of equal order
inline constexpr INT32 DUPLICATE_SLOT = 10;               // the second spawn spot with id 2
inline constexpr INT32 SPAWN_SPOTS = 12;

// The waving line (special 30, tag 5): 64 long, x offset 8.
inline constexpr INT32 FLAG_STEP = 64, FLAG_AMPLITUDE = 8;

// The rider's waypoints, sequence 1, 16 units up.
inline constexpr INT32 RIDE_SEQUENCE = 1;
struct Point {
  INT32 x, y, z;
};
inline constexpr Point RIDE_POINTS[] = {{512, 512, 16}, {512, 640, 16}, {640, 640, 16}};

inline constexpr INT32 START_X = 128, START_Y = 128;

}  // namespace polylevel
