// The layout of the base data set's geometry level (MAP99, compiled from
// tools/qvr2data/content/levels/map99.txt): where each case of the
// movement, sight and crushing rules lies, in map units. The level text
// and this header must agree; test_maplevel checks that they do.
#pragma once

#include "qtypes.h"
#include "support/level_room.h"

namespace geomlevel {

inline constexpr INT16 MAP = 99;

using levelroom::Room;

// Where everyone starts; its south-west corner (0, 0) is where two
// one-sided walls meet at a right angle.
inline constexpr Room HALL{"hall", 0, 0, 512, 512, 0, 256};
inline constexpr INT32 CORNER_X = 0, CORNER_Y = 0;

// Alcoves east of the hall (their west edge is the hall's east wall, x 512):
// one step at the step-up limit and one a unit above it.
inline constexpr Room STEP24{"step24", 512, 64, 640, 192, 24, 256};
inline constexpr Room STEP25{"step25", 512, 320, 640, 448, 25, 256};

// A passage north of the hall (its south edge is the hall's north wall,
// y 512) whose opening is 56 units high.
inline constexpr Room GAP56{"gap56", 64, 512, 192, 640, 0, 56};

// A window in the hall's north wall: a sector 16 units thick whose opening
// runs from 64 to 128, and the yard beyond it. The hall's north wall
// either side of the window is one-sided.
inline constexpr Room WINDOW{"window", 352, 512, 416, 528, 64, 128};
inline constexpr Room YARD{"yard", 288, 528, 480, 784, 0, 256};

// The crusher west of the hall (its east edge is the hall's west wall,
// x 0), tagged CRUSHER_TAG, and the stretch of its west wall that drives
// it: line special 61, a crusher coming down to a unit above the floor.
inline constexpr Room CRUSHER{"crusher", -128, 192, 0, 320, 0, 128};
inline constexpr INT32 CRUSHER_TAG = 2;
inline constexpr INT32 CRUSHER_SPECIAL = 61;
inline constexpr INT32 CRUSHER_LINE_X = -128, CRUSHER_LINE_Y1 = 192, CRUSHER_LINE_Y2 = 224;
// Its pace, from that line's length: twice a sixteenth of it per tic on
// the way down, a quarter of that on the way up.
inline constexpr INT32 CRUSHER_DOWN_SPEED = 2 * (CRUSHER_LINE_Y2 - CRUSHER_LINE_Y1) / 16;
inline constexpr INT32 CRUSHER_UP_SPEED = CRUSHER_DOWN_SPEED / 4;

inline constexpr Room ROOMS[] = {HALL, STEP24, STEP25, GAP56, WINDOW, YARD, CRUSHER};

}  // namespace geomlevel
